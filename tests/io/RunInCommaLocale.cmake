# Makes the de_DE.UTF-8 locale in a folder of the build (it uses a decimal
# comma) and runs the locale-sensitive ASCII scene test under it.
file(MAKE_DIRECTORY ${LOCALES})
if(NOT EXISTS ${LOCALES}/de_DE.UTF-8/LC_NUMERIC)
  execute_process(COMMAND localedef -i de_DE -f UTF-8 ${LOCALES}/de_DE.UTF-8 RESULT_VARIABLE made)
  if(NOT EXISTS ${LOCALES}/de_DE.UTF-8/LC_NUMERIC)
    message(FATAL_ERROR "localedef could not make de_DE.UTF-8 (${made})")
  endif()
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LOCPATH=${LOCALES} ZARN_TEST_LOCALE=de_DE.UTF-8
          ${TESTS} --gtest_filter=ZraWriter.NumbersAreCFormatInAnyLocale
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the test failed under de_DE.UTF-8")
endif()
