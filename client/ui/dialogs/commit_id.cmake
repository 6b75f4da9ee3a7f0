# Writes the source that names the commit the program is built from ("unknown" outside git).
# Run at every build with -DSOURCE_DIR=... -DOUTPUT=...; the file changes only when the commit does.
set(id "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(rc EQUAL 0 AND out MATCHES "^[0-9a-f]+$")
    set(id "${out}")
  endif()
endif()
file(WRITE ${OUTPUT}.new "// Generated at build time: the commit this program is built from.\n"
     "#include \"dialogs/about_dialog.h\"\n\n"
     "std::string_view korvane::ui::dialogs::buildCommitId() { return \"${id}\"; }\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
