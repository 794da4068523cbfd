# Writes a C++ source holding the PEM certificates of ROOTS_FOLDER/*.crt as bundled_trusted_roots().
# Usage: cmake -DROOTS_FOLDER=... -DOUTPUT_FILE=... -P embed_trusted_roots.cmake
file(GLOB certificate_files "${ROOTS_FOLDER}/*.crt")
list(SORT certificate_files)
set(pem "")
foreach(certificate_file ${certificate_files})
  file(READ "${certificate_file}" certificate)
  string(STRIP "${certificate}" certificate)
  string(APPEND pem "${certificate}\n")
endforeach()
if(NOT pem MATCHES "-----BEGIN CERTIFICATE-----")
  message(FATAL_ERROR "${ROOTS_FOLDER} holds no certificate")
endif()
if(pem MATCHES "\\)roots\"")
  message(FATAL_ERROR "${ROOTS_FOLDER} holds the literal's end marker")
endif()
# One raw literal per certificate, as separate array elements: adjacent literals would be joined into
# one longer than compilers are required to support.
string(REPLACE "-----END CERTIFICATE-----\n" "-----END CERTIFICATE-----\n)roots\",\nR\"roots(" pem "${pem}")
file(WRITE "${OUTPUT_FILE}.tmp"
  "// Generated from ${ROOTS_FOLDER} at build time.\n"
  "#include \"net/trusted_roots.h\"\n\n"
  "namespace quorvella::net {\n\n"
  "namespace {\nconstexpr std::string_view certificates[] = {\nR\"roots(${pem})roots\"};\n}  // namespace\n\n"
  "std::string bundled_trusted_roots() {\n"
  "  std::string pem;\n"
  "  for (const std::string_view certificate : certificates) pem += certificate;\n"
  "  return pem;\n"
  "}\n\n"
  "}  // namespace quorvella::net\n")
file(RENAME "${OUTPUT_FILE}.tmp" "${OUTPUT_FILE}")
