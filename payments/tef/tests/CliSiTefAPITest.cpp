// The binding of the CliSiTef library: where it is loaded from and what it
// refuses, missing functions, the status texts and the wrappers' own rules.
#include <QFile>
#include <gtest/gtest.h>

#include "payments/tef/CliSiTefAPI.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/AmbienteCliSiTef.h"

using namespace Kestro::PDV::TEF;
using Kestro::Teste::TAmbienteCliSiTef;
using Kestro::Teste::TVarianteCliSiTef;

namespace {

// Members are destroyed in reverse order, so Api goes first while the log list its handler writes
// to and the folder it loads from still exist. The handler captures this, so a copied or moved
// fixture would log into the wrong object.
struct TBindingTeste {
    explicit TBindingTeste(TVarianteCliSiTef variante = TVarianteCliSiTef::Completa) : Ambiente(variante) {
        Api.OnGravarLog = [this](const QString& linha, bool& tratado) {
            Log << linha;
            tratado = true;
        };
        Api.SetPathDLL(Ambiente.PastaBiblioteca);
    }
    TAmbienteCliSiTef Ambiente;
    QStringList Log;
    TKacTEFCliSiTefAPI Api;
};

} // namespace

TEST(CliSiTefAPI, PastaComOuSemBarraCarregaOMesmoArquivo) {
    TBindingTeste t;
    t.Api.SetPathDLL(t.Ambiente.PastaBiblioteca + "/");
    // The name is built from the path alone, before anything is loaded, and exactly one slash
    // joins folder and file in both spellings.
    const QString comBarra = t.Api.NomeBiblioteca();
    t.Api.SetPathDLL(t.Ambiente.PastaBiblioteca);
    EXPECT_EQ(t.Api.NomeBiblioteca(), comBarra);
    EXPECT_EQ(comBarra, t.Ambiente.PastaBiblioteca + "/libclisitef.so");
    t.Api.LoadDLLFunctions();
    EXPECT_TRUE(t.Api.Inicializada());
    EXPECT_EQ(t.Log.first(), "TKacTEFCliSiTefAPI.LoadDLLFunctions - " + comBarra);
    // Clearing the flag unloads the library, as the last log line shows, so the path set next is
    // used by a fresh load.
    t.Api.SetInicializada(false);
    EXPECT_EQ(t.Log.last(), "TKacTEFCliSiTefAPI.UnLoadDLLFunctions");
    t.Api.SetPathDLL(t.Ambiente.PastaBiblioteca + "/");
    EXPECT_TRUE(t.Api.VerificaPresencaPinPad()); // any wrapper loads it
}

TEST(CliSiTefAPI, RecusaPastaRelativaOuInseguraAntesDeCarregar) {
    const QString semPasta = "Diretorio SiTef deve ser absoluto";
    // An empty path, a bare name and a dotted path all count as relative and give the same
    // message, which is also logged behind the exception's class name.
    for (const QString& pasta : {QString(), QStringLiteral("CliSiTef"), QStringLiteral("./sitef")}) {
        TBindingTeste t;
        t.Api.SetPathDLL(pasta);
        EXPECT_RECUSA(t.Api.LoadDLLFunctions(), EKacTEFCliSiTef, semPasta.toStdString());
        EXPECT_EQ(t.Log.last(), "EKacTEFCliSiTef: " + semPasta);
    }
    const auto rwx = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Write permission for group or others is enough for a refusal, on the folder as well as on
    // the library file. In octal the cases are 0770 and 0707 for the folder, then 0720 and 0702
    // for the file.
    const struct {
        bool NaPasta;
        QFile::Permissions Permissoes;
    } casos[] = {{true, rwx | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup},
                 {true, rwx | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther},
                 {false, rwx | QFile::WriteGroup},
                 {false, rwx | QFile::WriteOther}};
    for (const auto& caso : casos) {
        // Each case changes permissions on disk, so it needs an environment of its own.
        TBindingTeste t;
        const QString alvo = caso.NaPasta ? t.Ambiente.PastaBiblioteca : t.Api.NomeBiblioteca();
        ASSERT_TRUE(QFile::setPermissions(alvo, caso.Permissoes));
        EXPECT_RECUSA(t.Api.VerificaPresencaPinPad(), EKacTEFCliSiTef,
                      ("Biblioteca SiTef com permissao insegura: " + alvo).toStdString());
        EXPECT_FALSE(t.Api.Inicializada());
        // An empty call record shows that the refusal came before any library function ran.
        EXPECT_TRUE(t.Ambiente.Registro().isEmpty());
    }
}

TEST(CliSiTefAPI, FuncaoObrigatoriaAusenteFalhaERetomaDelaNaProximaChamada) {
    TBindingTeste t(TVarianteCliSiTef::SemIniciaFuncao);
    const QString falha =
        "Erro ao carregar método \"IniciaFuncaoSiTefInterativo\" da biblioteca: " + t.Api.NomeBiblioteca();
    EXPECT_RECUSA(t.Api.LoadDLLFunctions(), EKacTEFCliSiTef, falha.toStdString());
    // Entry 0 is the line with the library path, so the function names start at entry 1. The name
    // is logged before the lookup fails, which makes the missing function the last one listed.
    EXPECT_EQ(t.Log.mid(1, 2), (QStringList{"   ConfiguraIntSiTefInterativoEx", "   IniciaFuncaoSiTefInterativo"}));
    t.Log.clear();
    EXPECT_RECUSA(t.Api.ObtemQuantidadeTransacoesPendentes(QDate(2024, 1, 1), "1"), EKacTEFCliSiTef,
                  falha.toStdString());
    // After the failure the next wrapper call tries again. The function already found is not
    // looked up a second time, so the missing one moves from entry 2 to entry 1.
    EXPECT_EQ(t.Log.value(1), "   IniciaFuncaoSiTefInterativo");
    EXPECT_FALSE(t.Api.Inicializada());
}

TEST(CliSiTefAPI, SemKeepAliveSoRegistraEUsaVerificaPresenca) {
    TBindingTeste t(TVarianteCliSiTef::SemKeepAlive);
    EXPECT_TRUE(t.Api.VerificaPresencaPinPad());
    EXPECT_TRUE(t.Log.contains("     Método não obrigatório: KeepAlivePinPad não encontrado na biblioteca: " +
                               t.Api.NomeBiblioteca()));
    EXPECT_TRUE(t.Log.contains("- VerificaPresencaPinPad"));
    EXPECT_EQ(t.Ambiente.Chamadas("VerificaPresencaPinPad").size(), 1);
    // With the complete library KeepAlivePinPad takes over and VerificaPresencaPinPad is not
    // called at all; it serves only as the fallback.
    TBindingTeste completo;
    EXPECT_TRUE(completo.Api.VerificaPresencaPinPad());
    EXPECT_EQ(completo.Ambiente.Chamadas("KeepAlivePinPad").size(), 1);
    EXPECT_TRUE(completo.Ambiente.Chamadas("VerificaPresencaPinPad").isEmpty());
}

TEST(CliSiTefAPI, TabelasDeTraducao) {
    // Inicializacao selects the translator. Codes 0 and 4 have no initialisation text, and an
    // empty text means no error there. For transactions, -7 and -10000 get a general text carrying
    // the code, and the positive 5 reads as a denial by the authoriser.
    const struct {
        bool Inicializacao;
        int Codigo;
        const char* Texto;
    } casos[] = {
        {true, 0, ""},
        {true, 1, "Endereço IP inválido ou não resolvido"},
        {true, 4, ""},
        {true, 13, "Caminho da Biblioteca é inválido"},
        {false, 0, ""},
        {false, -2, "Operação cancelada pelo operador"},
        {false, -6, "Operação cancelada pelo usuário no PinPad"},
        {false, -7, "Erros detectados internamente pela rotina (-7)"},
        {false, -13, "Documento fiscal não encontrado nos registros da CliSiTef."},
        {false, -40, "Transação negada pelo SiTef"},
        {false, -10000, "Erros detectados internamente pela rotina (-10000)"},
        {false, 5, "Negada pelo autorizador (5)"},
    };
    for (const auto& c : casos) {
        const QString texto = c.Inicializacao ? TKacTEFCliSiTefAPI::TraduzirErroInicializacao(c.Codigo)
                                              : TKacTEFCliSiTefAPI::TraduzirErroTransacao(c.Codigo);
        EXPECT_EQ(texto, QString::fromUtf8(c.Texto)) << c.Codigo;
    }
}

TEST(CliSiTefAPI, DadoDiretoDoPinPadEVersao) {
    TBindingTeste t;
    t.Ambiente.Cenario(
        QJsonObject{{"pinpad", QJsonObject{{"dado_direto", QJsonObject{{"saida", "0011123.456.789-01"}}}}},
                    {"versao", QJsonObject{{"clisitef", "7.0.1  "}, {"clisitefi", "7.0.2"}}}});
    // With 4 as first argument the wrapper returns empty by itself and the library is never
    // called. With 1 the call goes through, and the first four characters of the simulated output,
    // 0011, are dropped from the result.
    EXPECT_EQ(t.Api.ObtemDadoPinPadDiretoEx(4, "chave", "id"), QByteArray());
    EXPECT_TRUE(t.Ambiente.Chamadas("ObtemDadoPinPadDiretoEx").isEmpty());
    EXPECT_EQ(t.Api.ObtemDadoPinPadDiretoEx(1, "chave", "id"), QByteArray("123.456.789-01"));
    const auto chamada = t.Ambiente.Chamadas("ObtemDadoPinPadDiretoEx");
    ASSERT_EQ(chamada.size(), 1);
    // The whole request is compared, padding included, so a change in the width of either prompt
    // shows up here.
    EXPECT_EQ(chamada[0]["argumentos"]["entrada"].toString(),
              "011111DIGITE O CPF                    CONFIRME O CPF  |xxx.xxx.xxx-xx  ");
    QString v1, v2;
    EXPECT_EQ(t.Api.ObtemVersao(v1, v2), 0);
    // The simulator returns this version with two trailing spaces, which the wrapper trims.
    EXPECT_EQ(v1, "7.0.1");
    EXPECT_EQ(v2, "7.0.2");
}
