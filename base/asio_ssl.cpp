// Asio's TLS functions, compiled once, in a library of their own (pelnor_asio_ssl) so that
// only the programs that speak TLS link OpenSSL's libssl.
#include <boost/asio/ssl/impl/src.hpp>
