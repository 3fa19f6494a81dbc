#pragma once
// What simcad-server cannot do on this system: register its class, open its journal, make its
// window. A runtime_error, so that the server's outermost handler reports it like any failure.

#include <stdexcept>

namespace simcad::server {

class ServerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace simcad::server
