/*
 * Sets up a database for a test, plants legacy coupons in it and drives their offline recovery.
 * The record that Cupom returns goes to Recuperar, which turns it into a document and hands it to
 * the journal with the scripted gateway. The reservation helpers then read or move timestamps in
 * TB_PDV_FISC_LEG_RES by access key, so a test passes waits and leases without sleeping. SetUp
 * must run before rows are planted or read, because FDados and FJournal are empty until then.
 */
#pragma once
// A migrated database with legacy coupons (TB_CUPOM rows with WIN1252 text),
// the legacy journal over its own connection and a scripted authority for
// the answers the simulator cannot be asked for.
#include <gtest/gtest.h>

#include <QDateTime>
#include <deque>
#include <memory>

#include "nfce/document/ChaveAcesso.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/legacy/ComunicacaoLegada.h"
#include "nfce/legacy/CupomLegado.h"
#include "testsupport/fiscal/GatewayRoteiro.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"

namespace Kestro::PDV::Fiscal::Teste {

using Kestro::Teste::CNPJFiscalTeste;

inline TResposta Rejeitada(int cstat) { return Status(rfRejeitado, cstat); }

// One legacy coupon row.
struct TCupomTeste {
    // Callers fill the fields with designated initialisers such as {.Emissao = ..., .Chave = ...},
    // which follow declaration order and need a plain aggregate: reordering fields or adding a
    // constructor breaks them.
    int Terminal = Kestro::Teste::TerminalFiscalTeste;
    QString Emissao = QStringLiteral("2026-12-21 14:05:09.1235"); // exact text, four fractional digits
    QString Chave{};
    QString XML{};
    QString Offline = QStringLiteral("S");
    QString Situacao = QStringLiteral("F");
    int Status = 0;
    QString Mensagem{};
    int Erros = 0;
    int Operador = Kestro::Teste::OperadorFiscalTeste;
    int Numero = 0; // 0: from the key
    QString Protocolo{};
    QString Total = QStringLiteral("12.50");
};

class FixtureLegado : public ::testing::Test {
protected:
    void SetUp() override {
        FBanco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        FDados = std::make_unique<Kestro::Teste::TBancoFiscalTeste>(FBanco.Parametros());
        FConexao = FDados->NovaConexao();
        FJournal = std::make_unique<TComunicacaoLegada>(FConexao);
        FGateway = std::make_shared<TGatewayRoteiro>();
    }

public:
    // QDateTime keeps milliseconds, so the fourth fractional digit is cut before parsing:
    // 2026-12-21 14:05:09.1235 is read as 14:05:09.123.
    static QDateTime DataDe(const QString& exata) {
        return QDateTime::fromString(exata.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    // The emission date enters an access key as year and month, so 2026-12-21 contributes 2612,
    // and two coupons of one month need different numbers to get different keys.
    static QString ChaveOffline(int numero, const QString& exata = QStringLiteral("2026-12-21 14:05:09.1235"),
                                int tpEmis = TipoEmissaoOffline) {
        return NFe::GerarChaveAcesso(35, CNPJFiscalTeste, 1, DataDe(exata), numero, tpEmis, 12345678, 65);
    }
    // A document issued offline ten minutes ago, its contingency a minute before.
    static TDocumentoFiscal DocumentoOffline(int numero) {
        TDocumentoFiscal d;
        d.CNPJ = CNPJFiscalTeste;
        d.Ambiente = Kestro::Teste::AmbienteFiscalTeste;
        d.Serie = 1;
        d.Numero = numero;
        d.CNF = 20000000 + numero;
        d.TipoEmissao = TipoEmissaoOffline;
        // Taken from the local clock, unlike the fixed default of TCupomTeste. Chave stays empty,
        // so the caller has to obtain a key before planting the coupon.
        d.Emissao = QDateTime::currentDateTime().addSecs(-600);
        d.InicioContingencia = d.Emissao.addSecs(-60);
        d.Justificativa = QStringLiteral("SEM COMUNICACAO COM A SEFAZ NO MOMENTO DA VENDA");
        return d;
    }
    // A signed-looking NFC-e of the key with WIN1252 text in it.
    static QString XMLDe(const QString& chave) {
        return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" versao=\"4.00\">"
                              "<det nItem=\"1\"><prod><cProd>10</cProd><xProd>PÃO DE AÇÚCAR</xProd></prod></det>"
                              "</infNFe><Signature>A</Signature></NFe>")
            .arg(chave);
    }

protected:
    // Returns the record with XML filled in; pass that value on to Documento or Recuperar, because
    // the caller's own copy still has the null XML.
    TCupomTeste Cupom(TCupomTeste c) {
        // A null XML asks for the default text, while an empty but non-null one is left alone and
        // stored as SQL NULL, giving a coupon without a document.
        if (c.XML.isNull())
            c.XML = XMLDe(c.Chave);
        // The emission goes through varchar(30) so that the database parses the text itself and
        // keeps .1235, which a QDateTime parameter would shorten to .123. With Numero 0 the number
        // comes from the nine key characters starting at index 25, where 000000731 becomes 731.
        FDados->Sql(QStringLiteral(
                        "insert into TB_CUPOM (ECF, DT_EMISSAO, ID_OPERADOR, SITUACAO, CANCELADO, VL_TOTAL, VL_PAGO, "
                        "NOME, DFE_MODELO, DFE_NUMERO, DFE_SERIE, DFE_CHAVE, DFE_XML, DFE_NFCE_OFFLINE, DFE_STATUS, "
                        "DFE_STATUS_MSG, DFE_ERRO_COUNT, DFE_PROTOCOLO) values (:T, cast(cast(:E as varchar(30)) as "
                        "timestamp), :OP, :S, 'N', cast(:V as numeric(18,2)), cast(:V as numeric(18,2)), 'JOSÉ DA "
                        "CONCEIÇÃO', 65, :N, 1, :K, :X, :OF, :ST, :M, :ER, :P)"),
                    {{"T", c.Terminal},
                     {"E", c.Emissao},
                     {"OP", c.Operador},
                     {"S", c.Situacao},
                     {"V", c.Total},
                     {"N", c.Numero ? c.Numero : c.Chave.mid(25, 9).toInt()},
                     {"K", c.Chave},
                     {"X", c.XML.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(c.XML)},
                     {"OF", c.Offline},
                     {"ST", c.Status},
                     {"M", c.Mensagem.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(c.Mensagem)},
                     {"ER", c.Erros},
                     {"P", c.Protocolo.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(c.Protocolo)}});
        return c;
    }

    TDocumentoFiscal Documento(const TCupomTeste& c) const {
        TDocumentoFiscal d;
        d.Chave = c.Chave;
        d.CNPJ = CNPJFiscalTeste;
        d.Ambiente = Kestro::Teste::AmbienteFiscalTeste;
        d.XMLPreparado = c.XML;
        d.CompletarIdentidadePelaChave(true, true);
        return d;
    }

    QString Recuperar(const TCupomTeste& c) {
        return FJournal->RecuperarOffline(Documento(c), c.Terminal, DataDe(c.Emissao), FGateway,
                                          [](const TRetornoFiscal&) {}, [] {});
    }

    // The reservation row by the database clock.
    int SegundosAteProxima(const QString& chave) {
        const int64_t ms = FDados
                               ->Valor(QStringLiteral("select datediff(millisecond from current_timestamp to "
                                                      "PROXIMA_EXECUCAO) from TB_PDV_FISC_LEG_RES where CHAVE = :K"),
                                       {{"K", chave}})
                               .ComoInteiro64();
        // Adding 500 rounds a wait ahead to the nearest second: 59620 ms gives 60. Integer
        // division cuts toward zero, so a row due one second ago reads 0, not -1.
        return int((ms + 500) / 1000);
    }
    // Moves the next run alone; a lease still held in RESERVADA_ATE is untouched and needs
    // ExpirarReserva.
    void TornarDevida(const QString& chave) {
        FDados->Sql(QStringLiteral("update TB_PDV_FISC_LEG_RES set PROXIMA_EXECUCAO = dateadd(-1 second to "
                                   "current_timestamp) where CHAVE = :K"),
                    {{"K", chave}});
    }
    // 300 s passed: the lease ran out by the database clock.
    void ExpirarReserva(const QString& chave) {
        FDados->Sql(QStringLiteral("update TB_PDV_FISC_LEG_RES set RESERVADA_ATE = dateadd(-1 second to "
                                   "current_timestamp) where CHAVE = :K"),
                    {{"K", chave}});
    }
    // Identifiers cannot be bound as parameters, so column and table are joined into the statement
    // and the key is bound. TB_CUPOM is searched by DFE_CHAVE, another table by CHAVE.
    BancoDados::TValor Coluna(const QString& coluna, const QString& tabela, const QString& chave) {
        // Names from the test's own fixed lists.
        return FDados->Valor(QStringLiteral("select ") + coluna + QStringLiteral(" from ") + tabela +
                                 QStringLiteral(" where ") +
                                 (tabela == u"TB_CUPOM" ? QStringLiteral("DFE_CHAVE") : QStringLiteral("CHAVE")) +
                                 QStringLiteral(" = :K"),
                             {{"K", chave}});
    }

    // Members are destroyed in reverse order, so the journal goes before its connection and the
    // database object last; keep this order when adding a field.
    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<Kestro::Teste::TBancoFiscalTeste> FDados;
    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::unique_ptr<TComunicacaoLegada> FJournal;
    std::shared_ptr<TGatewayRoteiro> FGateway;
};

// The message of the exception the call raises (empty when none).
template <typename F>
QString Falha(F&& chamada) { return Kestro::Teste::MensagemDaFalha(std::forward<F>(chamada)); }

} // namespace Kestro::PDV::Fiscal::Teste
