#pragma once
// Names of the shell's types, for headers that only pass them along by reference or pointer.
// A file that calls into the shell includes platform/shell/app.h (or the header of the part
// it uses) itself.

namespace pelnor::platform {

class App;
class AppHandle;
class WeakAppHandle;
class Window;
class Responder;
struct InvokeRequest;
struct Reply;
struct Menu;
struct MenuEvent;
struct TrayEvent;
struct WindowConfig;
struct WindowEvent;
struct RunEvent;
struct Monitor;
struct Image;

}  // namespace pelnor::platform
