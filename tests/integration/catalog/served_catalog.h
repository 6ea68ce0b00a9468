// A catalogue folder served for real on 127.0.0.1 by tests/support/catalog_server.py:
// over HTTP, over HTTPS with a certificate from an authority made for this run, over
// HTTPS with a self-signed certificate, and on a port that never answers. Published
// catalogues are signed with the build's test key, which the library of a test build
// trusts; a test may sign with another key to see it refused.
#pragma once

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/catalog_json.h"
#include "catalog/platform_crypto.h"
#include "support/catalog_signer.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace korvane::testing {

using Bytes = std::vector<std::uint8_t>;

// A small update file: one block of `fill` and the chain's closing empty block.
inline std::string UpdateFileText(char fill, std::size_t pairs = 8) {
  char length[8];
  std::snprintf(length, sizeof length, "%04zX", pairs);
  return std::string(length) + std::string(pairs * 2, fill) + "0000\r\n";
}

class ServedCatalog {
 public:
  ServedCatalog() : root_(folder_.Folder("root")), signer_(KORVANE_CATALOG_TEST_PRIVATE_KEY) { Start(); }

  void Start() {
    ChildSetup setup;
    setup.argv = {KORVANE_PYTHON, KORVANE_CATALOG_SERVER, "--root", root_.string(), "--certs",
                  (folder_ / "certs").string()};
    setup.input = ChildInput::Pipe;
    server_ = std::make_unique<ChildProcess>(setup);
    const auto line = server_->ReadLine(std::chrono::milliseconds(20000));
    std::istringstream words(line.value_or(""));
    std::string word;
    while (words >> word) {
      const auto equals = word.find('=');
      if (equals != std::string::npos) values_[word.substr(0, equals)] = word.substr(equals + 1);
    }
  }
  void Stop() { server_.reset(); }
  bool Ready() const { return values_.count("https") != 0 && signer_.Ready(); }

  std::string Http(const std::string& path = "") const { return Address("http", "http", path); }
  std::string Https(const std::string& path = "") const { return Address("https", "https", path); }
  std::string Untrusted(const std::string& path = "") const { return Address("https", "untrusted", path); }
  std::string Silent(const std::string& path = "") const { return Address("http", "silent", path); }
  std::filesystem::path Authority() const { return values_.at("authority"); }
  const std::filesystem::path& Root() const { return root_; }
  const CatalogSigner& Signer() const { return signer_; }

  // A served file, in a folder of the root.
  void Put(const std::string& path, const std::string& content) const {
    std::filesystem::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path, std::ios::binary | std::ios::trunc) << content;
  }
  void Put(const std::string& path, const Bytes& content) const {
    Put(path, std::string(content.begin(), content.end()));
  }
  std::string Get(const std::string& path) const {
    std::ifstream in(root_ / path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Writes `folder`/CATALOG.json listing the files (name -> content, versions 1.01, 1.02,
  // ... in that order) beside it, and its signature by `signer` (the test key by default).
  Catalog Publish(const std::string& folder, UtcTime published,
                  const std::vector<std::pair<std::string, std::string>>& files,
                  const CatalogSigner* signer = nullptr) const {
    Catalog catalog;
    catalog.published = published;
    std::uint8_t minor = 1;
    for (const auto& [name, content] : files) {
      Put(folder + "/" + name, content);
      CatalogEntry entry;
      entry.version = FirmwareVersion{1, minor++, std::nullopt};
      entry.file = name;
      entry.size = content.size();
      entry.sha256 = HexText(*Sha256Of(AsBytes(content)));
      entry.released = std::chrono::floor<std::chrono::days>(published);
      catalog.firmware.push_back(entry);
    }
    const std::string text = WriteCatalog(catalog);
    Put(folder + "/CATALOG.json", text);
    Put(folder + "/CATALOG.json.sig", (signer ? *signer : signer_).Sign(text));
    SortNewestFirst(catalog.firmware);
    return catalog;
  }

 private:
  std::string Address(const char* scheme, const std::string& port, const std::string& path) const {
    return std::string(scheme) + "://127.0.0.1:" + values_.at(port) + "/" + path;
  }

  TempDir folder_{"korvane-catalog"};
  std::filesystem::path root_;
  CatalogSigner signer_;
  std::unique_ptr<ChildProcess> server_;
  std::map<std::string, std::string> values_;
};

// A loopback port where nothing listens: bound once to learn a free number, then closed.
inline int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace korvane::testing
