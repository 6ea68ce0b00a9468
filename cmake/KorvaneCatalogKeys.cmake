# Turns the public keys that catalogues are checked against (PEM files) into a C++ header
# of P-256 points, run by the build (cmake -P) whenever one of them changes.
#   OPENSSL       the openssl program, which reads the PEM and checks the point is on the curve
#   PRODUCT_KEYS  the maker's keys, '|' between paths (packaging/catalog-keys/*.pem)
#   TEST_KEY      one more key for tests, or empty (release builds leave it empty)
#   OUTPUT        the header to write
# Every key must be an EC public key on P-256: its DER form is then the fixed
# SubjectPublicKeyInfo prefix below followed by the 65-byte uncompressed point, which is
# the form every verifier of ours imports (OpenSSL, CNG, WebCrypto).
set(p256_prefix "3059301306072a8648ce3d020106082a8648ce3d030107034200")

function(key_point path out)
  set(der ${OUTPUT}.der)
  # The check's verdict would land in the output file: two runs.
  execute_process(COMMAND ${OPENSSL} pkey -pubin -in ${path} -pubcheck -noout
    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE why)
  if(NOT failed)
    execute_process(COMMAND ${OPENSSL} pkey -pubin -in ${path} -outform DER -out ${der}
      RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE why)
  endif()
  if(failed)
    message(FATAL_ERROR "${path} is no valid public key: ${why}")
  endif()
  file(READ ${der} hex HEX)
  file(REMOVE ${der})
  string(LENGTH "${hex}" length)
  string(SUBSTRING "${hex}" 0 52 prefix)
  if(NOT length EQUAL 182 OR NOT prefix STREQUAL p256_prefix)
    message(FATAL_ERROR "${path} is not an EC public key on the P-256 curve")
  endif()
  string(SUBSTRING "${hex}" 52 130 point)
  # Sixteen bytes a line.
  set(lines "")
  foreach(at RANGE 0 129 32)
    string(SUBSTRING "${point}" ${at} 32 line)
    string(REGEX REPLACE "(..)" "0x\\1, " line "${line}")
    string(STRIP "${line}" line)
    list(APPEND lines "${line}")
  endforeach()
  list(JOIN lines "\n      " bytes)
  string(REGEX REPLACE ",$" "" bytes "${bytes}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" product_keys "${PRODUCT_KEYS}")
set(entries "")
foreach(path ${product_keys})
  get_filename_component(name ${path} NAME_WE)
  key_point(${path} bytes)
  string(APPEND entries "    {\"${name}\", false,\n     {${bytes}}},\n")
endforeach()
if(TEST_KEY)
  key_point(${TEST_KEY} bytes)
  string(APPEND entries "    {\"test key\", true,\n     {${bytes}}},\n")
endif()

file(WRITE ${OUTPUT}.new
"// Made by cmake/KorvaneCatalogKeys.cmake from packaging/catalog-keys/*.pem: do not edit.
#pragma once

#include \"catalog/trusted_key.h\"

namespace korvane {

inline constexpr TrustedKey kBuiltInTrustedKeys[] = {
${entries}};

}  // namespace korvane
")
# Rewritten only when different, so that an unchanged key list recompiles nothing.
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
