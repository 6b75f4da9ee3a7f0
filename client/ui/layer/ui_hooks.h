// Message boxes, file and path requesters, the text prompt and popup menus go through replaceable
// hooks, so tests can answer and record them. GUI thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace korvane::ui {

enum class MessageIcon { None, Information, Warning, Error };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageBoxRequest {
  std::string text;
  std::string title;
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
  int ownerWindow = -1; // the registered window it is shown over, -1 for the active one
};

enum class FileMode { Open, Save };

struct FileRequest {
  FileMode mode = FileMode::Open;
  std::string title;
  std::string startPath; // folder or file the requester starts at
  std::string filter;    // "Text (*.txt)|*.txt|All Files (*.*)|*.*"
  int ownerWindow = -1;
};

struct PathRequest {
  std::string title;
  std::string startPath;
  int ownerWindow = -1;
};

struct TextPromptRequest {
  std::string title;
  std::string prompt;
  std::string defaultText;
  int ownerWindow = -1;
};

struct PopupRequest {
  int popup = 0;  // popup menu number
  int window = 0; // the window it is shown in
};

struct UiHooks {
  std::function<MessageAnswer(const MessageBoxRequest &)> messageBox;
  // The chosen file, or "" when cancelled.
  std::function<std::string(const FileRequest &)> fileRequester;
  // The chosen folder, or "" when cancelled.
  std::function<std::string(const PathRequest &)> pathRequester;
  // The entered text, or nullopt when cancelled.
  std::function<std::optional<std::string>(const TextPromptRequest &)> textPrompt;
  // The chosen item's menu number, or -1 when the menu was dismissed.
  std::function<int(const PopupRequest &)> popupMenu;
};

// The hooks in use; every member is set (the wx dialogs by default).
UiHooks &uiHooks();
// Back to the wx dialogs.
void resetUiHooks();

MessageAnswer messageBox(const MessageBoxRequest &request);
MessageAnswer messageBox(const std::string &text, const std::string &title, MessageIcon icon = MessageIcon::None);
std::string fileRequester(const FileRequest &request);
std::string pathRequester(const PathRequest &request);
std::optional<std::string> textPrompt(const TextPromptRequest &request);

} // namespace korvane::ui
