#include "nfce/sefaz/ssl/DadosCertificado.h"

#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;

namespace {

struct TCasoSubject {
    const char* Subject;
    const char* RazaoSocial;
    const char* Cnpj;
};

TEST(DadosCertificado, DerivaRazaoSocialECnpjDoSubject) {
    const TCasoSubject casos[] = {
        {"C=BR, O=ICP-Brasil, OU=PJ A1, CN=EMPRESA TESTE LTDA:11222333000181", "EMPRESA TESTE LTDA", "11222333000181"},
        // A person's certificate whose CN ends the subject: 11 digits, a CPF.
        {"C=BR, O=ICP-Brasil, CN=FULANO DE TAL:12345678909", "FULANO DE TAL", "12345678909"},
        // CN not last: the 14 characters take in ", O" and fail both checks.
        {"C=BR, CN=FULANO DE TAL:12345678909, OU=PF", "FULANO DE TAL", ""},
        // No colon: the name runs to the next comma and there is no tax number.
        {"C=BR, CN=EMPRESA SAN LTDA, OU=PJ", "EMPRESA SAN LTDA", ""},
        {"C=BR, CN=EMPRESA SAN LTDA", "EMPRESA SAN LTDA", ""},
        // Wrong check digit.
        {"CN=EMPRESA:11222333000182", "EMPRESA", ""},
        // Alphanumeric CNPJ keeps its letters, upper-cased.
        {"CN=NOVA:12abc34501de35", "NOVA", "12ABC34501DE35"},
        {"C=BR, O=Sem nome comum", "", ""},
    };
    for (const auto& c : casos) {
        TDadosCertificado d;
        d.SetSubjectName(QString::fromUtf8(c.Subject));
        EXPECT_EQ(d.RazaoSocial, QString::fromUtf8(c.RazaoSocial)) << c.Subject;
        EXPECT_EQ(d.CNPJ, QString::fromUtf8(c.Cnpj)) << c.Subject;
    }
}

TEST(DadosCertificado, DerivaCertificadoraDoIssuer) {
    const std::pair<const char*, const char*> casos[] = {
        {"C=BR, O=ICP-Brasil, CN=AC SOLUTI Multipla v5 RFB G5", "AC SOLUTI Multipla v5"},
        {"C=BR, CN=AC TESTE, O=X", "AC TESTE"},
        {"C=BR, O=ICP-Brasil", ""},
    };
    for (const auto& [issuer, esperado] : casos) {
        TDadosCertificado d;
        d.SetIssuerName(QString::fromUtf8(issuer));
        EXPECT_EQ(d.Certificadora, QString::fromUtf8(esperado)) << issuer;
    }
}

TEST(DadosCertificado, MesmoSubjectNaoRecalculaEClearEsvaziaTudo) {
    TDadosCertificado d;
    d.SetSubjectName(QStringLiteral("CN=EMPRESA SAN LTDA"));
    d.CNPJ = QStringLiteral("11222333000181"); // filled from the alternative names
    d.SetSubjectName(QStringLiteral("CN=EMPRESA SAN LTDA"));
    EXPECT_EQ(d.CNPJ, QStringLiteral("11222333000181"));

    d.ThumbPrint = QStringLiteral("AB");
    d.DataInicioValidade = QDateTime::currentDateTime();
    d.Tipo = TSSLTipoCertificado::tpcA1;
    d.Clear();
    EXPECT_TRUE(d.ThumbPrint.isEmpty());
    EXPECT_TRUE(d.SubjectName().isEmpty());
    EXPECT_TRUE(d.CNPJ.isEmpty());
    EXPECT_FALSE(d.DataInicioValidade.isValid());
    EXPECT_EQ(d.Tipo, TSSLTipoCertificado::tpcDesconhecido);
}

} // namespace
