/*
 * Runs a table of texts through DecodificarReferenciasCaracteres and compares each result with the
 * expected text.
 */
#include <gtest/gtest.h>

#include "nfce/document/reader/ReferenciasCaracteres.h"

namespace Kestro::PDV::Fiscal::NFe {
namespace {

TEST(ReferenciasCaracteres, DecodesNamesAndNumbersAndLeavesTheRest) {
    // Zero and 110000 hex, one past the last Unicode code point, stay as written. In "&&amp;" the
    // first & starts no reference and is kept.
    const std::pair<const char *, const char *> casos[] = {
        {"A &amp; B", "A & B"},
        {"&lt;&gt;&quot;&#39;", "<>\"'"},
        {"S&atilde;o Jo&atilde;o &Ccedil;&eacute;u", "São João Çéu"},
        {"a&nbsp;b", "a b"},
        {"&#233;&#xE9;&#XE9;", "ééé"},
        {"&euro; &copy;", "€ ©"},
        {"&naoexiste; &#xZZ; &#; &#0; &#x110000; &", "&naoexiste; &#xZZ; &#; &#0; &#x110000; &"},
        {"fim &amp", "fim &amp"},
        {"&&amp;", "&&"},
    };
    for (const auto &[de, para] : casos)
        EXPECT_EQ(DecodificarReferenciasCaracteres(QString::fromUtf8(de)), QString::fromUtf8(para)) << de;
}

} // namespace
} // namespace Kestro::PDV::Fiscal::NFe
