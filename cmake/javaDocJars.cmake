# ozv_add_doc_jars(TARGET NAME SOURCE_DIR PACKAGE [SOURCES file...] [CLASSPATH jar...] [DEPENDS target...])
# The sources jar and the Javadoc jar beside a module's jar, for IDEs and build tools:
# NAME-sources.jar and NAME-javadoc.jar in the current binary directory, made by the target
# TARGET (part of ALL) from SOURCE_DIR, whose packages start with PACKAGE. Javadoc runs with
# every doclint check. CLASSPATH names the jars the sources compile against, DEPENDS what
# makes them. Sets NAME_SOURCES_JAR and NAME_JAVADOC_JAR in the caller's scope.
function(ozv_add_doc_jars target name source_dir package)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "" "SOURCES;CLASSPATH;DEPENDS")
  set(sources_jar ${CMAKE_CURRENT_BINARY_DIR}/${name}-sources.jar)
  set(javadoc_jar ${CMAKE_CURRENT_BINARY_DIR}/${name}-javadoc.jar)
  set(javadoc_dir ${CMAKE_CURRENT_BINARY_DIR}/javadoc)
  set(options --release 17 -encoding UTF-8 -docencoding UTF-8 -charset UTF-8 -Xdoclint:all -Xmaxwarns 10000
    -quiet -notimestamp -doctitle "${name} ${PROJECT_VERSION}" -windowtitle "${name} ${PROJECT_VERSION}")
  if(arg_CLASSPATH)
    list(JOIN arg_CLASSPATH ":" classpath)
    list(APPEND options -classpath ${classpath})
  endif()
  add_custom_command(OUTPUT ${sources_jar}
    COMMAND ${Java_JAR_EXECUTABLE} cf ${sources_jar} -C ${source_dir} .
    DEPENDS ${arg_SOURCES}
    COMMENT "Building ${name}-sources.jar"
    VERBATIM)
  add_custom_command(OUTPUT ${javadoc_jar}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${javadoc_dir}
    COMMAND ${Java_JAVADOC_EXECUTABLE} ${options} -d ${javadoc_dir} -sourcepath ${source_dir} -subpackages ${package}
    COMMAND ${Java_JAR_EXECUTABLE} cf ${javadoc_jar} -C ${javadoc_dir} .
    DEPENDS ${arg_SOURCES} ${arg_CLASSPATH} ${arg_DEPENDS}
    COMMENT "Building ${name}-javadoc.jar"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${sources_jar} ${javadoc_jar})
  if(arg_DEPENDS)
    add_dependencies(${target} ${arg_DEPENDS})
  endif()
  set(${name}_SOURCES_JAR ${sources_jar} PARENT_SCOPE)
  set(${name}_JAVADOC_JAR ${javadoc_jar} PARENT_SCOPE)
endfunction()
