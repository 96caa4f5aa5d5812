# Builds the web files (web/build.mjs) and writes them into a C++ source as byte arrays.
# Inputs: WEB_DIR, OUT_DIR (built files), OUTPUT (the .cpp to write), NPM, NODE.
set(lock ${WEB_DIR}/package-lock.json)
set(installed ${WEB_DIR}/node_modules/.package-lock.json)
if(NOT EXISTS ${installed} OR ${lock} IS_NEWER_THAN ${installed})
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
                  WORKING_DIRECTORY ${WEB_DIR} RESULT_VARIABLE npm_result)
  if(NOT npm_result EQUAL 0)
    message(FATAL_ERROR "npm ci in ${WEB_DIR} failed")
  endif()
endif()
execute_process(COMMAND ${NODE} ${WEB_DIR}/build.mjs --out ${OUT_DIR}
                WORKING_DIRECTORY ${WEB_DIR} RESULT_VARIABLE build_result)
if(NOT build_result EQUAL 0)
  message(FATAL_ERROR "web build failed")
endif()

# Each entry carries the SHA-256 of its uncompressed file (shortened): the entity tag of every
# representation of that file.
set(files index.html index.html.br index.html.gz sw.js sw.js.br sw.js.gz qr.js qr.js.br qr.js.gz
          icon.png icon-192.png icon-512.png favicon.ico)
set(body "// Generated from web/ by cmake/embed_web.cmake.\n#include \"api/web_assets.hpp\"\n\nnamespace ravo::api {\nnamespace {\n")
set(table "")
set(index 0)
foreach(name IN LISTS files)
  file(READ ${OUT_DIR}/${name} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "\\.(br|gz)$" "" plain ${name})
  file(SHA256 ${OUT_DIR}/${plain} digest)
  string(SUBSTRING ${digest} 0 20 digest)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "constexpr char kFile${index}[] = {${bytes}};\n")
  string(APPEND table "    {\"${name}\", {std::string_view(kFile${index}, ${size}), \"${digest}\"}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "\nstruct Entry {\n  std::string_view name;\n  WebFile file;\n};\nconstexpr Entry kFiles[] = {\n${table}};\n\n}  // namespace\n\n")
string(APPEND body "std::optional<WebFile> webAsset(std::string_view name) {\n  for (const auto& entry : kFiles) {\n    if (entry.name == name) return entry.file;\n  }\n  return std::nullopt;\n}\n\n}  // namespace ravo::api\n")
file(WRITE ${OUTPUT}.tmp "${body}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
