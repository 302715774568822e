#pragma once
// Native dialogs of the headless shell. Nothing is shown: each dialog takes the next scripted answer
// of its kind, and with none scripted it is cancelled and a log line says so. Every dialog asked is
// recorded so tests can check what the user would have seen.
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/types.h"

namespace pelnor::platform {

enum class DialogKind { Message, OpenFile, SaveFile, PickFolder };
enum class MessageLevel { Info, Warning, Error };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, OkCustom, OkCancelCustom, YesNoCancelCustom };

// The answer of a message box. Custom buttons answer with their label in `custom`.
enum class MessageAnswer { Ok, Cancel, Yes, No, Custom };

struct MessageDialog {
  std::string title;
  std::string text;
  MessageLevel level = MessageLevel::Info;
  MessageButtons buttons = MessageButtons::Ok;
  std::vector<std::string> custom_labels;  // for the ...Custom button sets
  std::optional<std::string> parent;       // window label
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dots
};

struct FileDialog {
  DialogKind kind = DialogKind::OpenFile;  // OpenFile, SaveFile or PickFolder
  std::string title;
  std::vector<FileFilter> filters;
  std::optional<std::string> directory;
  std::optional<std::string> file_name;  // SaveFile: the suggested name
  bool multiple = false;
  std::optional<std::string> parent;
};

struct MessageResult {
  MessageAnswer answer = MessageAnswer::Cancel;
  std::string custom;
};

// A scripted answer. For file dialogs, no paths means Cancel.
struct DialogAnswer {
  DialogKind kind = DialogKind::Message;
  MessageResult message;
  std::optional<std::vector<std::string>> paths;

  static DialogAnswer button(MessageAnswer answer, std::string custom = {});
  static DialogAnswer files(DialogKind kind, std::vector<std::string> paths);
  static DialogAnswer cancel(DialogKind kind);
};

// A dialog that was asked, with the answer it got.
struct DialogRecord {
  DialogKind kind = DialogKind::Message;
  std::optional<MessageDialog> message;
  std::optional<FileDialog> file;
  DialogAnswer answer;
  bool scripted = false;  // false: nobody answered, so it was cancelled
};

}  // namespace pelnor::platform
