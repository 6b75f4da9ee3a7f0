// What the saved-server list needs from the windows: its toolbar, its rebar band and the Server
// Manager's list. The GUI implements it; tests record the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::config {

// All calls come from the main thread. Texts are UTF-8 with the kit's markup.
class SavedServersView {
public:
  virtual ~SavedServersView() = default;

  // Appends a button to the saved-servers toolbar and returns its button number.
  virtual int32_t insertServerButton(const std::string &text) = 0;
  virtual void changeServerButton(int32_t button, const std::string &text) = 0;
  // Removes the button at this position of the toolbar.
  virtual void removeServerButton(size_t index) = 0;
  // Shows or hides the rebar band that holds the saved-servers toolbar.
  virtual void showServersBand(bool show) = 0;

  // Server Manager window: replaces the items of its list (each with the server image).
  virtual void fillServerManagerList(const std::vector<std::string> &descriptions) = 0;
  virtual void selectServerManagerItem(size_t index) = 0;
  virtual void setServerManagerItemText(size_t index, const std::string &text) = 0;
  // Queues a selection event of the Server Manager's list, so its fields are filled from the
  // selected entry by the event loop.
  virtual void postServerManagerSelection() = 0;
};

} // namespace korvane::config
