// The Hub application library; its concerns arrive one file each.
namespace pelnor {}
