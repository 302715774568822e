// Asio's own functions, compiled once for the whole program (every file is built with
// BOOST_ASIO_SEPARATE_COMPILATION, so its headers only declare them).
#include <boost/asio/impl/src.hpp>
