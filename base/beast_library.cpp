// Beast's own functions, compiled once for the whole program (every file is built with
// BOOST_BEAST_SEPARATE_COMPILATION, so its headers only declare them).
#include <boost/beast/src.hpp>
