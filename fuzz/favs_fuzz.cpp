// "favs.dat": the saved-server reader, the writer's bytes for what it read, and a new server added
// to the file as the Server Manager does.
#include "config/saved_servers.h"
#include "fuzz_support.h"

namespace {

// Hands out button ids and ignores every other call, so SavedServers can run its display steps
// without any window.
class NullView final : public korvane::config::SavedServersView {
public:
  // Each call returns the next id, one higher than the last, starting at 100.
  int32_t insertServerButton(const std::string &) override { return m_next++; }
  void changeServerButton(int32_t, const std::string &) override {}
  void removeServerButton(size_t) override {}
  void showServersBand(bool) override {}
  void fillServerManagerList(const std::vector<std::string> &) override {}
  void selectServerManagerItem(size_t) override {}
  void setServerManagerItemText(size_t, const std::string &) override {}
  void postServerManagerSelection() override {}

private:
  int32_t m_next = 100;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace korvane::config;
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  const std::string path = korvane::fuzz::scratchFile("favs.dat", bytes);
  std::vector<SavedServer> servers;
  // The reader and the writer run on their own first; only a list that read without error is
  // formatted.
  if (readSavedServers(path, servers) == Status::Ok) (void)formatSavedServers(servers);
  NullView view;
  SavedServers saved(path, view);
  // The button, add and lookup steps run only after a load that succeeded.
  if (saved.load() == Status::Ok) {
    saved.buildServerButtons();
    (void)saved.addSavedServer();
    (void)saved.savedServerExists("New Server (0)");
  }
  return 0;
}
