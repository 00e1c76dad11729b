# Turns the configuration files (APP_JSON, PERMISSIONS_JSON) into OUTPUT, a C++
# source defining vesparo::shell::generated_app_config().
#   cmake -DAPP_JSON=... -DPERMISSIONS_JSON=... -DOUTPUT=... -P generate_config.cmake

cmake_policy(VERSION 3.25)

file(READ "${APP_JSON}" app)
file(READ "${PERMISSIONS_JSON}" permissions)

function(cpp_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# Reads a required member; a missing one stops the build with CMake's own message.
function(json_text out json)
  string(JSON value GET "${json}" ${ARGN})
  cpp_string(quoted "${value}")
  set(${out} "${quoted}" PARENT_SCOPE)
endfunction()

function(json_bool out json)
  string(JSON value GET "${json}" ${ARGN})
  if(value)
    set(${out} "true" PARENT_SCOPE)
  else()
    set(${out} "false" PARENT_SCOPE)
  endif()
endfunction()

function(json_int out json)
  string(JSON value GET "${json}" ${ARGN})
  if(NOT value MATCHES "^[0-9]+$")
    message(FATAL_ERROR "configuration: ${ARGN} must be a whole number, got ${value}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Appends `target.push_back(...)` lines for every string of a JSON array.
function(json_text_list out target json)
  set(lines "")
  string(JSON count LENGTH "${json}" ${ARGN})
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      json_text(item "${json}" ${ARGN} ${i})
      string(APPEND lines "  ${target}.push_back(${item});\n")
    endforeach()
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(scope_url_list out target json)
  set(lines "")
  string(JSON count LENGTH "${json}" ${ARGN})
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      json_text(item "${json}" ${ARGN} ${i} url)
      string(APPEND lines "  ${target}.push_back(${item});\n")
    endforeach()
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

json_text(product_name "${app}" productName)
json_text(version "${app}" version)
json_text(identifier "${app}" identifier)
json_text(authors "${app}" package authors)
json_text(short_name "${app}" package shortName)

set(windows "")
string(JSON window_count LENGTH "${app}" windows)
math(EXPR last_window "${window_count} - 1")
foreach(i RANGE ${last_window})
  json_text(label "${app}" windows ${i} label)
  json_text(url "${app}" windows ${i} url)
  json_text(title "${app}" windows ${i} title)
  json_int(width "${app}" windows ${i} width)
  json_int(height "${app}" windows ${i} height)
  json_int(min_width "${app}" windows ${i} minWidth)
  json_int(min_height "${app}" windows ${i} minHeight)
  json_bool(resizable "${app}" windows ${i} resizable)
  json_bool(maximized "${app}" windows ${i} maximized)
  json_bool(center "${app}" windows ${i} center)
  json_bool(fullscreen "${app}" windows ${i} fullscreen)
  json_bool(decorations "${app}" windows ${i} decorations)
  json_bool(drag_drop "${app}" windows ${i} dragDropEnabled)
  json_bool(zoom_hotkeys "${app}" windows ${i} zoomHotkeysEnabled)
  json_bool(incognito "${app}" windows ${i} incognito)
  string(APPEND windows "  {
    WindowConfig window;
    window.label = ${label};
    window.url = ${url};
    window.title = ${title};
    window.width = ${width};
    window.height = ${height};
    window.min_width = ${min_width};
    window.min_height = ${min_height};
    window.resizable = ${resizable};
    window.maximized = ${maximized};
    window.center = ${center};
    window.fullscreen = ${fullscreen};
    window.decorations = ${decorations};
    window.drag_drop_enabled = ${drag_drop};
    window.zoom_hotkeys_enabled = ${zoom_hotkeys};
    window.incognito = ${incognito};
    config.windows.push_back(window);
  }
")
endforeach()

json_text_list(endpoints config.updater.endpoints "${app}" plugins updater endpoints)
json_text(pubkey "${app}" plugins updater pubkey)
json_text_list(permission_windows config.permissions.windows "${permissions}" windows)
json_text_list(allowed config.permissions.allow "${permissions}" allow)
scope_url_list(opener_allow config.permissions.opener_allow "${permissions}" scopes opener allow)
scope_url_list(opener_deny config.permissions.opener_deny "${permissions}" scopes opener deny)

file(CONFIGURE OUTPUT "${OUTPUT}.tmp" @ONLY CONTENT "// Generated from the configuration files at build time; edit those instead.
#include \"shell/app_config.hpp\"

namespace vesparo::shell {

AppConfig generated_app_config() {
  AppConfig config;
  config.product_name = @product_name@;
  config.version = @version@;
  config.identifier = @identifier@;
  config.package_authors = @authors@;
  config.package_short_name = @short_name@;
@windows@@endpoints@  config.updater.pubkey = @pubkey@;
@permission_windows@@allowed@@opener_allow@@opener_deny@  return config;
}

}  // namespace vesparo::shell
")
# Only a changed text touches the output, so unchanged configuration rebuilds nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
