# Tax groups, totals and billing of the NF-e/NFC-e writer, and their
# golden-fragment tests.
target_sources(kestro_nfce_writer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GeradorImpostos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GeradorImpostosICMS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GeradorImpostosPISCOFINS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GeradorImpostosItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GeradorImpostosTotais.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GeradorImpostosIBSCBS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GeradorImpostosIBSCBSTot.cpp)

kestro_add_test(kestro_nfce_writer_impostos_tests
  SOURCES
    ../tests/GrupoImpostoTest.cpp ../tests/GruposICMSTest.cpp ../tests/GruposIPIIIPISCOFINSTest.cpp
    ../tests/GruposISSQNObsItemTest.cpp ../tests/GruposTotalCobrTest.cpp ../tests/GruposIBSCBSTest.cpp
    ../tests/GruposIBSCBSTotTest.cpp
  DEPENDS kestro_nfce_writer)
