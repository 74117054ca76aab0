// A throw-away certificate authority and a server certificate for "localhost" and 127.0.0.1,
// made with the openssl command-line tool in a temporary directory, for TLS tests.
#pragma once

#include <cstdlib>
#include <string>

#include "support/TempDir.h"

namespace zor::test {

class TestCertificates {
 public:
  // Available() is false when openssl is missing or failed; tests then skip.
  TestCertificates() {
    const std::string d = dir_.str();
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    dir_.Write("server.ext",
               "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
               "basicConstraints=CA:FALSE\n"
               "keyUsage=digitalSignature,keyEncipherment\n"
               "extendedKeyUsage=serverAuth\n");
    const std::string script =
        "cd '" + d + "' && " + "openssl req -x509" + ec +
        " -keyout ca.key -out ca.pem -days 2 -subj /CN=ZorTestCA"
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign "
        ">/dev/null 2>&1 && " +
        "openssl req" + ec +
        " -keyout other-ca.key -out other-ca.pem -x509 -days 2 -subj /CN=OtherCA"
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign "
        ">/dev/null 2>&1 && " +
        "openssl req" + ec +
        " -keyout server.key -out server.csr -subj /CN=localhost >/dev/null 2>&1 && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
        " -extfile server.ext -out server.pem >/dev/null 2>&1";
    available_ = std::system(script.c_str()) == 0;
  }

  bool Available() const { return available_; }
  std::string CaFile() const { return dir_.str() + "/ca.pem"; }
  std::string OtherCaFile() const { return dir_.str() + "/other-ca.pem"; }
  std::string ServerCertFile() const { return dir_.str() + "/server.pem"; }
  std::string ServerKeyFile() const { return dir_.str() + "/server.key"; }

 private:
  TempDir dir_;
  bool available_ = false;
};

}  // namespace zor::test
