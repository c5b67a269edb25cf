/*
 * Checks how the document folder paths are built from the separation flags, and that the folders
 * they name exist afterwards. The tests set PathSalvar or a specific path on a fresh component,
 * turn flags on, then compare the returned path with one built by hand under a temporary folder.
 * Flags must be set before the first path request, because that request fixes the levels.
 */
#include "testsupport/nfce/SslTeste.h"

#include "nfce/sefaz/Configuracoes.h"
#include "nfce/sefaz/KacDFe.h"
#include "testsupport/TesteUtil.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;

namespace {

// The lambda makes the base class build a TConfiguracoesNFe, which is what makes the static_cast
// in Arq() valid. If the factory returned another type, that cast would be undefined behaviour.
class TComponenteNFCe : public TKacDFe {
public:
    TComponenteNFCe()
        : TKacDFe(TComConfiguracoes{}, [](TKacDFe* d) -> std::unique_ptr<TConfiguracoes> {
              return std::make_unique<TConfiguracoesNFe>(d);
          }) {}
    QString GetNomeModeloDFe() const override { return QStringLiteral("NFCe"); }
    TArquivosConfNFe& Arq() { return static_cast<TConfiguracoesNFe&>(Configuracoes()).Arquivos(); }
};

const QDateTime kMarco2026(QDate(2026, 3, 15), QTime(10, 0));

TEST(PastasDFe, NiveisPelosAjustes) {
    struct TCaso {
        bool Cnpj, Ano, Mes, Dia, Modelo, Literal;
        QString Esperado; // relative to PathSalvar; "." is PathSalvar itself
    };
    // The month level depends on the year flag: month alone gives "202603", while year plus month
    // gives "2026/03". Model and literal would both add "NFCe", so with both on the name appears
    // once.
    const TCaso casos[] = {
        {false, false, false, false, false, false, QStringLiteral(".")},
        {true, false, true, false, false, false, QStringLiteral("11222333000181/202603")},
        {true, true, true, false, false, false, QStringLiteral("11222333000181/2026/03")},
        {false, true, true, true, false, false, QStringLiteral("2026/03/15")},
        {false, false, false, false, true, true, QStringLiteral("NFCe")}, // the literal is not repeated
        {false, true, false, false, false, true, QStringLiteral("2026/NFCe")},
    };
    for (const auto& c : casos) {
        TComponenteNFCe comp;
        const QString base = Kestro::Teste::NovaPastaTemporaria();
        auto& a = comp.Arq();
        a.SetPathSalvar(base);
        a.SepararPorCNPJ = c.Cnpj;
        a.SepararPorAno = c.Ano;
        a.SetSepararPorMes(c.Mes);
        a.SetSepararPorDia(c.Dia);
        a.SepararPorModelo = c.Modelo;
        a.AdicionarLiteral = c.Literal;
        const QString pasta = a.GetPathNFe(kMarco2026, QStringLiteral("11.222.333/0001-81"), {}, 65);
        // With no levels the path keeps its trailing slash; with levels it ends in the last folder
        // name without one.
        const QString esperado = c.Esperado == u"." ? base + u'/' : base + u'/' + c.Esperado;
        EXPECT_EQ(pasta, esperado);
        EXPECT_TRUE(QDir(pasta).exists());
    }
}

TEST(PastasDFe, OrdemCongeladaNaPrimeiraChamadaELiteralJaPresente) {
    TComponenteNFCe comp;
    auto& a = comp.Arq();
    const QString base = Kestro::Teste::NovaPastaTemporaria();
    a.SetPathSalvar(base);
    // PathNFe already ends in "NFCe", so the literal adds nothing.
    a.PathNFe = base + QStringLiteral("/NFCe");
    a.AdicionarLiteral = true;
    EXPECT_EQ(a.GetPathNFe(kMarco2026, {}, {}, 65), base + QStringLiteral("/NFCe"));
    a.SepararPorCNPJ = true; // later flag changes do not add levels
    EXPECT_EQ(a.GetPathNFe(kMarco2026, QStringLiteral("11222333000181"), {}, 65), base + QStringLiteral("/NFCe"));
}

TEST(PastasDFe, CnpjDoCertificadoEAlfanumerico) {
    TComponenteNFCe comp;
    comp.SSL().SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    comp.SSL().SetArquivoPFX(Kestro::Teste::CertificadosTeste().EmpresaPfx);
    comp.SSL().SetSenha(Kestro::Teste::CertificadosTeste().Senha);
    auto& a = comp.Arq();
    const QString base = Kestro::Teste::NovaPastaTemporaria();
    a.SetPathSalvar(base);
    a.SepararPorCNPJ = true;
    // No CNPJ is passed, so the folder name has to come from the loaded certificate.
    EXPECT_EQ(a.GetPathNFe(kMarco2026, {}, {}, 65), base + QStringLiteral("/11222333000181"));
    // Punctuation is dropped and letters are raised to upper case, leaving the 14 characters
    // 12ABC34501DE35.
    EXPECT_EQ(a.GetPathNFe(kMarco2026, QStringLiteral("12.abc.345/01de-35"), {}, 65), base + QStringLiteral("/12ABC34501DE35"));
    EXPECT_EQ(a.GetPathInu(QStringLiteral("11222333000181")), base + QStringLiteral("/11222333000181"));
}

TEST(PastasDFe, EventoComNomeCurto) {
    TComponenteNFCe comp;
    auto& a = comp.Arq();
    const QString base = Kestro::Teste::NovaPastaTemporaria();
    a.PathEvento = base;
    a.AdicionarLiteral = true;
    // The literal adds "Evento", and the event type adds its short name below it.
    EXPECT_EQ(a.GetPathEvento(NFe::teCancelamento), base + QStringLiteral("/Evento/Cancelamento"));
    EXPECT_TRUE(QDir(base + QStringLiteral("/Evento/Cancelamento")).exists());
}

} // namespace
