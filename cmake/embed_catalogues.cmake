# qst_embed_catalogues(<target> NAMESPACE <ns> HEADER <declaring header> BUILTIN <file name>)
# Embeds every resources/*.all.json catalogue of the calling directory in <target>,
# gzip-compressed under "i18n/resources/<file name>", through
# scripts/embed-catalogues.py. The BUILTIN catalogue is also kept as plain strings.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(qst_embed_catalogues target)
  cmake_parse_arguments(ARG "" "NAMESPACE;HEADER;BUILTIN" "" ${ARGN})
  file(GLOB _catalogues CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.all.json)
  list(SORT _catalogues)
  set(_script ${PROJECT_SOURCE_DIR}/scripts/embed-catalogues.py)
  set(_output ${CMAKE_CURRENT_BINARY_DIR}/${target}_catalogues.cpp)
  add_custom_command(
    OUTPUT ${_output}
    COMMAND Python3::Interpreter ${_script} --namespace ${ARG_NAMESPACE} --header ${ARG_HEADER} --prefix i18n/resources/
            --builtin ${ARG_BUILTIN} --output ${_output} ${_catalogues}
    DEPENDS ${_script} ${_catalogues}
    COMMENT "Embedding the message catalogues of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${_output})
endfunction()
