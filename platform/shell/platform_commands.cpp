// The shell's own command families (window, event, app, path, webview, resources, image, menu, tray)
// and the built-in add-ons (store, dialog, process, updater, drag).
#include <fmt/format.h>

#include "platform/shell/core.h"

namespace pelnor::platform {

using base::json::Json;

namespace fs = std::filesystem;

namespace {
constexpr const char* kShellVersion = "1.0.0";

Json size_json(LogicalSize s, double scale) {
  return Json{{"width", static_cast<std::int64_t>(s.width * scale)}, {"height", static_cast<std::int64_t>(s.height * scale)}};
}
Json position_json(LogicalPosition p, double scale) {
  return Json{{"x", static_cast<std::int64_t>(p.x * scale)}, {"y", static_cast<std::int64_t>(p.y * scale)}};
}
Json monitor_json(const Monitor& m) {
  return Json{{"name", m.name},
              {"position", position_json(m.position, m.scale_factor)},
              {"size", size_json(m.size, m.scale_factor)},
              {"workArea", Json{{"position", position_json(m.work_position, m.scale_factor)},
                                {"size", size_json(m.work_size, m.scale_factor)}}},
              {"scaleFactor", m.scale_factor}};
}
std::string theme_text(Theme t) { return t == Theme::Dark ? "dark" : "light"; }

// The argument `key` of a JSON body, or null.
const Json& arg(const InvokeRequest& r, const char* key) {
  static const Json null_value;
  const Json& body = r.json();
  if (!body.is_object()) return null_value;
  const auto it = body.find(key);
  return it == body.end() ? null_value : *it;
}

void answer(const Responder& responder, const base::Status& status) {
  if (status)
    responder.ok(nullptr);
  else
    responder.error(status.error());
}

template <class T>
void answer(const Responder& responder, const base::Result<T>& result) {
  if (result)
    responder.ok(Json(*result));
  else
    responder.error(result.error());
}

std::optional<Theme> parse_theme(const Json& v) {
  if (v.is_string() && v == "dark") return Theme::Dark;
  if (v.is_string() && v == "light") return Theme::Light;
  return std::nullopt;
}
}  // namespace

bool ShellCore::core_command(std::string_view family, std::string_view command, InvokeRequest& r) {
  AppHandle app = handle();
  const Responder& reply = r.responder;
  if (family == "window") {
    const std::string label = arg(r, "label").is_string() ? arg(r, "label").get<std::string>() : r.window_label;
    Window w(shared_from_this(), label);
    const auto st = w.state();
    auto with_state = [&](auto fn) {
      if (!st)
        reply.error(st.error());
      else
        reply.ok(fn(*st));
    };
    if (command == "get_all_windows") return reply.ok(app.window_labels()), true;
    if (command == "available_monitors") {
      Json out = Json::array();
      for (auto& m : app.monitors()) out.push_back(monitor_json(m));
      return reply.ok(out), true;
    }
    if (command == "primary_monitor") {
      auto m = app.primary_monitor();
      return reply.ok(m ? monitor_json(*m) : Json(nullptr)), true;
    }
    if (command == "current_monitor" || command == "monitor_from_point") {
      auto m = w.current_monitor();
      if (!m) return reply.error(m.error()), true;
      return reply.ok(*m ? monitor_json(**m) : Json(nullptr)), true;
    }
    if (command == "cursor_position") return reply.ok(Json{{"x", 0}, {"y", 0}}), true;
    if (command == "activity_name" || command == "scene_identifier")
      return reply.error(fmt::format("{} is not available on this platform", command)), true;
    if (command == "scale_factor") return with_state([](const WindowState& s) { return Json(s.scale_factor); }), true;
    if (command == "inner_size" || command == "outer_size")
      return with_state([](const WindowState& s) { return size_json(s.size, s.scale_factor); }), true;
    if (command == "inner_position" || command == "outer_position")
      return with_state([](const WindowState& s) { return position_json(s.position, s.scale_factor); }), true;
    if (command == "title") return with_state([](const WindowState& s) { return Json(s.title); }), true;
    if (command == "theme") {
      const Theme desktop = app.theme();
      return with_state([&](const WindowState& s) { return Json(theme_text(s.theme.value_or(desktop))); }), true;
    }
    using Flag = bool WindowState::*;
    static const std::map<std::string_view, Flag> flags = {
        {"is_visible", &WindowState::visible},         {"is_focused", &WindowState::focused},
        {"is_minimized", &WindowState::minimized},     {"is_maximized", &WindowState::maximized},
        {"is_fullscreen", &WindowState::fullscreen},   {"is_decorated", &WindowState::decorations},
        {"is_resizable", &WindowState::resizable},     {"is_maximizable", &WindowState::maximizable},
        {"is_minimizable", &WindowState::minimizable}, {"is_closable", &WindowState::closable},
        {"is_always_on_top", &WindowState::always_on_top}};
    if (auto it = flags.find(command); it != flags.end())
      return with_state([flag = it->second](const WindowState& s) { return Json(s.*flag); }), true;
    if (command == "is_enabled") return with_state([](const WindowState&) { return Json(true); }), true;
    if (command == "minimize") return answer(reply, w.minimize()), true;
    if (command == "unminimize") return answer(reply, w.unminimize()), true;
    if (command == "maximize") return answer(reply, w.maximize()), true;
    if (command == "unmaximize") return answer(reply, w.unmaximize()), true;
    if (command == "toggle_maximize" || command == "internal_toggle_maximize") return answer(reply, w.toggle_maximize()), true;
    if (command == "set_fullscreen") return answer(reply, w.set_fullscreen(arg(r, "value").is_boolean() && arg(r, "value").get<bool>())), true;
    if (command == "set_theme") return answer(reply, w.set_theme(parse_theme(arg(r, "value")))), true;
    if (command == "start_dragging") return answer(reply, st ? base::Status{} : base::Status(base::fail(st.error()))), true;
    if (command == "close") return answer(reply, w.close()), true;
    if (command == "destroy") return answer(reply, w.destroy()), true;
    if (command == "show") return answer(reply, w.show()), true;
    if (command == "hide") return answer(reply, w.hide()), true;
    if (command == "set_focus") return answer(reply, w.set_focus()), true;
    if (command == "center") return answer(reply, w.center()), true;
    if (command == "set_title") {
      if (!arg(r, "value").is_string()) return reply.error("set_title needs a string `value`"), true;
      return answer(reply, w.set_title(arg(r, "value").get<std::string>())), true;
    }
    if (command == "set_size") {
      const Json& v = arg(r, "value");
      if (!v.is_object() || !v.value("width", Json()).is_number() || !v.value("height", Json()).is_number())
        return reply.error("set_size needs `value` with width and height"), true;
      return answer(reply, w.set_size({v["width"].get<double>(), v["height"].get<double>()})), true;
    }
    if (command == "set_position") {
      const Json& v = arg(r, "value");
      if (!v.is_object() || !v.value("x", Json()).is_number() || !v.value("y", Json()).is_number())
        return reply.error("set_position needs `value` with x and y"), true;
      return answer(reply, w.set_position({v["x"].get<double>(), v["y"].get<double>()})), true;
    }
    return false;
  }
  if (family == "event") {
    const Json& event = arg(r, "event");
    if (!event.is_string()) return reply.error("event commands need a string `event`"), true;
    const std::string name = event.get<std::string>();
    if (auto s = check_event_name(name); !s) return reply.error(s.error()), true;
    if (command == "listen") {
      std::lock_guard lock(mu);
      return reply.ok(next_id++), true;
    }
    if (command == "unlisten") return reply.ok(nullptr), true;
    if (command == "emit" || command == "emit_to") {
      const Json payload = arg(r, "payload");
      // Native listeners hear every event a page emits.
      std::vector<EventListener> fns;
      {
        std::lock_guard lock(mu);
        for (auto& [id, l] : listeners)
          if (l.event == name) fns.push_back(l.fn);
      }
      for (auto& fn : fns) fn(name, payload, r.window_label);
      base::Status status;
      if (command == "emit") {
        status = app.emit(name, payload);
      } else {
        const Json& target = arg(r, "target");
        std::string label;
        if (target.is_string()) label = target.get<std::string>();
        else if (target.is_object() && target.value("label", Json()).is_string()) label = target["label"].get<std::string>();
        status = label.empty() ? app.emit(name, payload) : app.emit_to(label, name, payload);
      }
      return answer(reply, status), true;
    }
    return false;
  }
  if (family == "app") {
    if (command == "version") return reply.ok(ctx.version), true;
    if (command == "name") return reply.ok(ctx.product_name), true;
    if (command == "identifier") return reply.ok(ctx.identifier), true;
    if (command == "shell_version") return reply.ok(kShellVersion), true;
    if (command == "supports_multiple_windows") return reply.ok(true), true;
    if (command == "bundle_type") return reply.ok(nullptr), true;
    if (command == "register_listener" || command == "remove_listener") return reply.ok(nullptr), true;
    return false;
  }
  if (family == "path") {
    const Json& p = arg(r, "path");
    const std::string path = p.is_string() ? p.get<std::string>() : std::string();
    if (command == "basename") return reply.ok(fs::path(path).filename().string()), true;
    if (command == "dirname") return reply.ok(fs::path(path).parent_path().string()), true;
    if (command == "extname") {
      const std::string ext = fs::path(path).extension().string();
      return reply.ok(ext.empty() ? ext : ext.substr(1)), true;
    }
    if (command == "is_absolute") return reply.ok(fs::path(path).is_absolute()), true;
    if (command == "normalize") return reply.ok(fs::path(path).lexically_normal().string()), true;
    if (command == "join" || command == "resolve") {
      fs::path out;
      const Json& paths = arg(r, "paths");
      if (paths.is_array())
        for (auto& part : paths)
          if (part.is_string()) out /= part.get<std::string>();
      if (command == "resolve" && out.is_relative()) out = fs::current_path() / out;
      return reply.ok(out.lexically_normal().string()), true;
    }
    if (command == "resolve_directory") {
      auto dir = app_data_dir();
      if (!dir) return reply.error(dir.error()), true;
      fs::path out = *dir;
      if (!path.empty()) out /= path;
      return reply.ok(out.lexically_normal().string()), true;
    }
    return false;
  }
  if (family == "webview") {
    if (command == "get_all_webviews") {
      Json out = Json::array();
      std::lock_guard lock(mu);
      for (auto& [label, rec] : windows) out.push_back(Json{{"label", rec.state.webview_label}, {"windowLabel", label}});
      return reply.ok(out), true;
    }
    Window w(shared_from_this(), r.window_label);
    const auto st = w.state();
    if (!st) return reply.error(st.error()), true;
    if (command == "webview_position") return reply.ok(Json{{"x", 0}, {"y", 0}}), true;
    if (command == "webview_size") return reply.ok(size_json(st->size, st->scale_factor)), true;
    if (command == "internal_toggle_devtools") return reply.ok(nullptr), true;
    return false;
  }
  if (family == "resources") {
    if (command != "close") return false;
    const auto rid = json_u64(arg(r, "rid"));
    if (!rid) return reply.error("resources close needs a resource id `rid`"), true;
    const auto id = *rid;
    bool closed = false;
    {
      std::lock_guard lock(mu);
      closed = images.erase(id) > 0;
    }
    if (auto reg = store_registry(); reg && (*reg)->close(id)) closed = true;
    return closed ? reply.ok(nullptr) : reply.error("resource id is invalid or was closed"), true;
  }
  if (family == "image") {
    if (command == "new") {
      Image img;
      const auto w = json_u64(arg(r, "width"));
      const auto h = json_u64(arg(r, "height"));
      const Json& rgba = arg(r, "rgba");
      if (!w || !h || *w > 0xffff || *h > 0xffff || !rgba.is_array())
        return reply.error("image new needs rgba, width and height"), true;
      img.width = static_cast<std::uint32_t>(*w);
      img.height = static_cast<std::uint32_t>(*h);
      for (auto& b : rgba) {
        const auto byte = json_u64(b);
        if (!byte || *byte > 255) return reply.error("rgba holds bytes"), true;
        img.rgba.push_back(static_cast<std::uint8_t>(*byte));
      }
      if (auto s = check_image(img); !s) return reply.error(s.error()), true;
      std::lock_guard lock(mu);
      const auto id = next_id++;
      images.emplace(id, std::move(img));
      return reply.ok(id), true;
    }
    if (command == "rgba" || command == "size") {
      const auto rid = json_u64(arg(r, "rid"));
      std::lock_guard lock(mu);
      const auto it = rid ? images.find(*rid) : images.end();
      if (it == images.end()) return reply.error("resource id is invalid or was closed"), true;
      if (command == "rgba") return reply.ok(Json(it->second.rgba)), true;
      return reply.ok(Json{{"width", it->second.width}, {"height", it->second.height}}), true;
    }
    if (command == "from_bytes" || command == "from_path")
      return reply.error("decoding pictures is not available to pages in this application"), true;
    return false;
  }
  if (family == "tray") {
    const Json& id = arg(r, "rid").is_string() ? arg(r, "rid") : arg(r, "id");
    const std::string tray_id = id.is_string() ? id.get<std::string>() : std::string();
    if (command == "get_by_id") return reply.ok(app.tray(tray_id) ? Json(tray_id) : Json(nullptr)), true;
    if (command == "remove_by_id") return reply.ok(app.remove_tray(tray_id)), true;
    const Json& value = arg(r, "value");
    auto update = [&](auto fn) { answer(reply, app.update_tray(tray_id, fn)); };
    if (command == "set_tooltip")
      return update([&](TrayIconConfig& t) { t.tooltip = value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt; }), true;
    if (command == "set_title")
      return update([&](TrayIconConfig& t) { t.title = value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt; }), true;
    if (command == "set_visible") return update([&](TrayIconConfig& t) { t.visible = value.is_boolean() && value.get<bool>(); }), true;
    if (command == "set_show_menu_on_left_click")
      return update([&](TrayIconConfig& t) { t.show_menu_on_left_click = value.is_boolean() && value.get<bool>(); }), true;
    if (command == "set_icon_as_template")
      return update([&](TrayIconConfig& t) { t.icon_as_template = value.is_boolean() && value.get<bool>(); }), true;
    if (command == "set_temp_dir_path") return reply.ok(nullptr), true;
    return reply.error(fmt::format("tray {} is built natively in this application", command)), true;
  }
  if (family == "menu") {
    return reply.error(fmt::format("menu {} is built natively in this application", command)), true;
  }
  return false;
}

namespace plugins {

Plugin store() {
  Plugin p;
  p.name = "store";
  p.command = [](AppHandle& app, std::string_view command, InvokeRequest& r) {
    const auto& names = StoreRegistry::command_names();
    if (std::find(names.begin(), names.end(), command) == names.end()) return false;
    auto registry = ShellAccess::core(app)->store_registry();
    if (!registry) return r.responder.error(registry.error()), true;
    auto result = (*registry)->command(command, r.json());
    if (!result)
      r.responder.error(result.error());
    else
      r.responder.ok(*result);
    return true;
  };
  return p;
}

Plugin dialog() {
  Plugin p;
  p.name = "dialog";
  p.command = [](AppHandle& app, std::string_view command, InvokeRequest& r) {
    const Json& options = r.json().is_object() ? r.json().value("options", Json::object()) : Json::object();
    if (command == "message" || command == "ask" || command == "confirm") {
      MessageDialog d;
      d.title = options.value("title", std::string());
      d.text = r.json().is_object() ? r.json().value("message", std::string()) : std::string();
      d.buttons = command == "message" ? MessageButtons::Ok : command == "ask" ? MessageButtons::YesNo : MessageButtons::OkCancel;
      d.parent = r.window_label;
      Responder responder = r.responder;
      const bool message = command == "message";
      app.message_dialog(std::move(d), [responder, message](MessageResult res) {
        const bool yes = res.answer == MessageAnswer::Ok || res.answer == MessageAnswer::Yes;
        responder.ok(message ? Json(yes ? "Ok" : "Cancel") : Json(yes));
      });
      return true;
    }
    if (command == "open" || command == "save") {
      FileDialog d;
      d.title = options.value("title", std::string());
      const bool folder = options.value("directory", false);
      d.kind = command == "save" ? DialogKind::SaveFile : folder ? DialogKind::PickFolder : DialogKind::OpenFile;
      d.multiple = options.value("multiple", false);
      d.parent = r.window_label;
      Responder responder = r.responder;
      const bool multiple = d.multiple;
      app.file_dialog(std::move(d), [responder, multiple](std::optional<std::vector<std::string>> paths) {
        if (!paths || paths->empty()) return void(responder.ok(nullptr));
        responder.ok(multiple ? Json(*paths) : Json(paths->front()));
      });
      return true;
    }
    return false;
  };
  return p;
}

Plugin process() {
  Plugin p;
  p.name = "process";
  p.command = [](AppHandle& app, std::string_view command, InvokeRequest& r) {
    if (command == "restart") {
      r.responder.ok(nullptr);
      app.restart();
      return true;
    }
    if (command == "exit") {
      const Json& code = r.json().is_object() ? r.json().value("code", Json(0)) : Json(0);
      r.responder.ok(nullptr);
      app.exit(code.is_number_integer() ? code.get<int>() : 0);
      return true;
    }
    return false;
  };
  return p;
}

Plugin updater() {
  Plugin p;
  p.name = "updater";
  p.command = [](AppHandle&, std::string_view command, InvokeRequest& r) {
    // Never an update: nothing is downloaded or run.
    if (command == "check") return r.responder.ok(nullptr), true;
    if (command == "download" || command == "install" || command == "download_and_install")
      return r.responder.error("no update is available"), true;
    return false;
  };
  return p;
}

Plugin drag() {
  Plugin p;
  p.name = "drag";
  p.command = [](AppHandle& app, std::string_view command, InvokeRequest& r) {
    if (command != "start_drag") return false;
    const Json& item = r.json().is_object() ? r.json().value("item", Json()) : Json();
    std::vector<std::string> files;
    if (item.is_array())
      for (auto& f : item)
        if (f.is_string()) files.push_back(f.get<std::string>());
    if (files.empty()) return r.responder.error("start_drag needs the files to drag in `item`"), true;
    {
      const auto& core = ShellAccess::core(app);
      std::lock_guard lock(core->mu);
      if (core->keep_logs) {
        std::size_t bytes = 0;
        for (const auto& f : files) bytes += sizeof(std::string) + f.size();
        core->drags.push(files, bytes);
      }
    }
    r.responder.ok(nullptr);
    return true;
  };
  return p;
}

}  // namespace plugins

}  // namespace pelnor::platform
