# The key the tests sign firmware catalogues with: an ECDSA P-256 pair made once in the
# build folder when it is configured, so its private half exists nowhere else. The build
# then trusts its public half (KORVANE_CATALOG_TEST_KEY) besides the maker's keys; the
# tests find the private half through KORVANE_CATALOG_TEST_PRIVATE_KEY. Release builds
# are configured without the tests and trust only the maker's keys.
# Given a public key of your own with -DKORVANE_CATALOG_TEST_KEY, give its private half
# with -DKORVANE_CATALOG_TEST_PRIVATE_KEY as well.
if(KORVANE_CATALOG_TEST_KEY)
  if(NOT KORVANE_CATALOG_TEST_PRIVATE_KEY)
    message(FATAL_ERROR "KORVANE_CATALOG_TEST_KEY is given: give the tests its private half "
      "with KORVANE_CATALOG_TEST_PRIVATE_KEY")
  endif()
  return()
endif()
find_program(KORVANE_OPENSSL openssl REQUIRED)
set(folder ${CMAKE_BINARY_DIR}/catalog-test-key)
set(KORVANE_CATALOG_TEST_PRIVATE_KEY ${folder}/private.pem)
set(KORVANE_CATALOG_TEST_KEY ${folder}/public.pem)
if(NOT EXISTS ${KORVANE_CATALOG_TEST_KEY})
  file(MAKE_DIRECTORY ${folder})
  execute_process(
    COMMAND ${KORVANE_OPENSSL} genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256
      -out ${KORVANE_CATALOG_TEST_PRIVATE_KEY}
    COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
  execute_process(
    COMMAND ${KORVANE_OPENSSL} pkey -in ${KORVANE_CATALOG_TEST_PRIVATE_KEY} -pubout
      -out ${KORVANE_CATALOG_TEST_KEY}
    COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
endif()
