# Apaga da pasta SCRIPTS do build os UP*.SQL que sairam da fonte, para o
# atualizador nao rodar um script que nao existe mais.
# Uso: cmake -DDESTINO=<pasta> -DMANTER=<nome|nome|...> -P RemoverScriptsAntigos.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" manter "${MANTER}")
file(GLOB existentes RELATIVE "${DESTINO}" "${DESTINO}/UP*.SQL" "${DESTINO}/up*.sql")
foreach(nome IN LISTS existentes)
  if(NOT nome IN_LIST manter)
    message(STATUS "Removendo script antigo ${DESTINO}/${nome}")
    file(REMOVE "${DESTINO}/${nome}")
  endif()
endforeach()
