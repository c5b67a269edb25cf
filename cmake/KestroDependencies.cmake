# Every library the project links, found once here.
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Concurrent Network Test)
# The support chat's embedded browser.
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
find_package(Qt6 QUIET OPTIONAL_COMPONENTS SerialPort HttpServer)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(XMLSEC REQUIRED IMPORTED_TARGET xmlsec1-openssl)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# Smart cards and tokens: the PKCS #11 interface and p11-kit's proxy module.
pkg_check_modules(P11KIT REQUIRED IMPORTED_TARGET p11-kit-1)
pkg_get_variable(P11KIT_MODULO_PROXY p11-kit-1 proxy_module)
# Stored passwords (Argon2id).
pkg_check_modules(ARGON2 REQUIRED IMPORTED_TARGET libargon2)
# Raw receipt printers and page printers behind CUPS queues (receipt printing).
find_package(Cups QUIET)

find_path(FIREBIRD_INCLUDE_DIR firebird/Interface.h REQUIRED)
find_library(FIREBIRD_CLIENT_LIBRARY NAMES fbclient REQUIRED)
add_library(Kestro::Firebird UNKNOWN IMPORTED)
set_target_properties(Kestro::Firebird PROPERTIES
  IMPORTED_LOCATION ${FIREBIRD_CLIENT_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${FIREBIRD_INCLUDE_DIR})

if(KESTRO_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
