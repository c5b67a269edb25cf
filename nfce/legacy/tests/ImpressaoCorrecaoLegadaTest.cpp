// The print store of corrected legacy NFC-e over a migrated database: which
// corrections print (authorised, coupon still issued with the same
// authorisation, never after a cancellation answer 101, 151 or 155), and the
// reservations through the print orchestration.
#include "nfce/legacy/tests/FixtureLegado.h"

#include <QUuid>

#include "nfce/printing/ImprimirNFCe.h"
#include "nfce/legacy/ImpressaoCorrecaoLegada.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::TerminalFiscalTeste;

// The shop's receipt printer stands in here: it records what it printed.
class TImpressoraRegistro final : public IImpressoraNFCe {
public:
    // One entry per call that reached the printer, in order, so its size counts the copies that
    // came out.
    QStringList Impressos;
    void Validar(const TDocumentoImpressaoNFCe&) override {}
    void Imprimir(const TDocumentoImpressaoNFCe& d) override { Impressos << d.ID; }
};

class ImpressaoCorrecaoLegada : public FixtureLegado {
protected:
    void SetUp() override {
        FixtureLegado::SetUp();
        // The store gets a connection of its own, apart from FConexao that the journal uses. The
        // base SetUp must come first because it creates FDados.
        FLoja = std::make_shared<TImpressaoCorrecaoLegada>(FDados->NovaConexao());
        FImpressora = std::make_shared<TImpressoraRegistro>();
    }

    // An offline coupon corrected and then authorised, its print pending.
    QString Corrigida(int numero, const QString& estado = QStringLiteral("AUTORIZADO")) {
        // The number also sets the seconds, so 11 is issued at 14:05:11.1235. Numbers sixty apart
        // would share an emission time, which the tests avoid by staying below 60.
        const QString emissao = QStringLiteral("2026-12-21 14:05:%1.1235").arg(numero % 60, 2, 10, QChar(u'0'));
        // The protocol is padded to 15 digits: number 11 gives 135260000000011. The correction
        // below receives the same value, since a print requires both to agree.
        const TCupomTeste c = Cupom({.Emissao = emissao,
                                     .Chave = ChaveOffline(numero, emissao),
                                     .Protocolo = QStringLiteral("1352600000%1").arg(numero, 5, 10, QChar(u'0'))});
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // XML_AUTORIZADO is filled whatever the state, so a correction still waiting or
        // substituted is refused for its ESTADO and not for lacking a document to print.
        FDados->Sql(QStringLiteral("insert into TB_PDV_LEG_DOC_CORR (ID, TERMINAL, EMISSAO_ORIGINAL, CHAVE, CNPJ, "
                                   "AMBIENTE, NUMERO, SERIE, XML_PREPARADO, ESTADO, XML_AUTORIZADO, PROTOCOLO) values "
                                   "(:ID, :T, cast(cast(:E as varchar(30)) as timestamp), :K, :C, 2, :N, 1, :X, :S, "
                                   ":XA, :P)"),
                    {{"ID", id},
                     {"T", c.Terminal},
                     {"E", emissao},
                     {"K", c.Chave},
                     {"C", CNPJFiscalTeste},
                     {"N", numero},
                     {"X", XMLDe(c.Chave)},
                     {"S", estado},
                     {"XA", QStringLiteral("<nfeProc>") + XMLDe(c.Chave) + QStringLiteral("</nfeProc>")},
                     {"P", c.Protocolo}});
        // Just the document ID is given; the other columns take their defaults, which leave the
        // print pending. Without this row a normal request is refused and a reprint is needed.
        FDados->Sql(QStringLiteral("insert into TB_PDV_LEG_IMPRESSAO (ID_DOCUMENTO) values (:D)"), {{"D", id}});
        FChaves[id] = c.Chave;
        FEmissoes[id] = emissao;
        return id;
    }

    // A concluded answer of the legacy journal for the correction's key.
    void Resposta(const QString& id, int cstat, bool concluida = true) {
        const QString chave = FChaves.value(id);
        // The reservation row is inserted once per key, so further answers for the same correction
        // add attempts to it.
        if (FDados->Contar(QStringLiteral("TB_PDV_FISC_LEG_RES"), QStringLiteral("CHAVE = :K"), {{"K", chave}}) == 0)
            FDados->Sql(QStringLiteral("insert into TB_PDV_FISC_LEG_RES (CHAVE, AMBIENTE, CNPJ, TERMINAL, EMISSAO, "
                                       "XML_HASH) values (:K, 2, :C, :T, current_timestamp, 'H')"),
                        {{"K", chave}, {"C", CNPJFiscalTeste}, {"T", TerminalFiscalTeste}});
        // An unfinished query has CONCLUIDA_EM null but still carries its CSTAT, which lets a test
        // show that an answer counts once the query is concluded.
        FDados->Sql(QStringLiteral("insert into TB_PDV_FISC_LEG_TENT (ID, CHAVE, AMBIENTE, VERSAO, ACAO, CONCLUIDA_EM, "
                                   "CSTAT) values (:ID, :K, 2, 1, 'CONSULTAR', :F, :S)"),
                    {{"ID", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                     {"K", chave},
                     {"F", concluida ? BancoDados::TValor(QDateTime::currentDateTime()) : BancoDados::TValor()},
                     {"S", cstat}});
    }
    void SituacaoCupom(const QString& id, const char* situacao) {
        FDados->Sql(QStringLiteral("update TB_CUPOM set SITUACAO = :S where DFE_CHAVE = :K"),
                    {{"S", QString::fromLatin1(situacao)}, {"K", FChaves.value(id)}});
    }

    // Every call draws a new UUID, the request's key. To repeat the same request a test has to
    // reuse the returned object.
    TPedidoImpressaoNFCe Pedido(const QString& id, bool reimpressao = false) const {
        return TPedidoImpressaoNFCe::Criar(id, TerminalFiscalTeste, reimpressao, QUuid::createUuid());
    }
    // The orchestrator is rebuilt for each call, so what it knows of earlier prints has to come
    // from FLoja.
    TResultadoImpressaoNFCe Imprimir(const TPedidoImpressaoNFCe& p) {
        return TImprimirNFCe(FLoja, FImpressora).Executar(p);
    }
    // Documento raises when the correction may not print, so an empty failure message means it is
    // printable.
    bool Imprimivel(const QString& id) {
        return Falha([&] { (void)FLoja->Documento(id, TerminalFiscalTeste); }).isEmpty();
    }

    std::shared_ptr<TImpressaoCorrecaoLegada> FLoja;
    std::shared_ptr<TImpressoraRegistro> FImpressora;
    QHash<QString, QString> FChaves, FEmissoes;
};

// The refused corrections differ from the printable one in a single fact each: state, coupon
// situation, protocol or cancellation answer. That ties a refusal to its cause, although the
// message is the same for them all.
TEST_F(ImpressaoCorrecaoLegada, SoImprimeCorrecaoAutorizadaComCupomAtivoENuncaAposCancelamento) {
    const QString ativa = Corrigida(11);
    const QString aguardando = Corrigida(12, QStringLiteral("AGUARDANDO_AUTORIZACAO"));
    const QString substituida = Corrigida(13, QStringLiteral("SUBSTITUIDO"));
    const QString cupomCancelado = Corrigida(14);
    SituacaoCupom(cupomCancelado, "C");
    const QString outroProtocolo = Corrigida(15);
    // The correction keeps 135260000000015, so the two rows no longer agree on the authorisation.
    FDados->Sql(QStringLiteral("update TB_CUPOM set DFE_PROTOCOLO = '135260000099999' where DFE_CHAVE = :K"),
                {{"K", FChaves.value(outroProtocolo)}});
    QHash<int, QString> canceladas;
    int numero = 20;
    for (int cstat : {101, 151, 155}) {
        canceladas[cstat] = Corrigida(++numero);
        Resposta(canceladas[cstat], cstat);
    }
    // A query that is still running, or answered otherwise, does not stop the print.
    const QString consultando = Corrigida(31);
    Resposta(consultando, 101, false);
    const QString autorizadaDeNovo = Corrigida(32);
    Resposta(autorizadaDeNovo, 100);

    const QStringList pendentes = FLoja->Pendentes(TerminalFiscalTeste);
    EXPECT_EQ(QSet<QString>(pendentes.begin(), pendentes.end()), (QSet<QString>{ativa, consultando, autorizadaDeNovo}));
    EXPECT_TRUE(FLoja->Pendentes(TerminalFiscalTeste + 1).isEmpty());
    const QString recusa = QStringLiteral("Confirme autorizacao e situacao ativa da NFC-e antes de imprimir");
    for (const QString& id :
         {aguardando, substituida, cupomCancelado, outroProtocolo, canceladas[101], canceladas[151], canceladas[155]})
        EXPECT_EQ(Falha([&] { (void)FLoja->Documento(id, TerminalFiscalTeste); }), recusa) << id.toStdString();
    EXPECT_EQ(Falha([&] { (void)FLoja->Documento(ativa, TerminalFiscalTeste + 1); }), recusa);
    // A reprint is refused too.
    EXPECT_EQ(Falha([&] { (void)Imprimir(Pedido(canceladas[101], true)); }), recusa);

    const TDocumentoImpressaoNFCe doc = FLoja->Documento(ativa, TerminalFiscalTeste);
    EXPECT_EQ(doc.Venda, ativa);
    // The emission type stays 9, the offline one used in the key, while Offline is false because
    // the copy to print is the authorised document, taken from XML_AUTORIZADO.
    EXPECT_EQ(doc.TipoEmissao, 9);
    EXPECT_FALSE(doc.Offline);
    EXPECT_EQ(doc.Chave, FChaves.value(ativa));
    EXPECT_TRUE(doc.XML.startsWith(u"<nfeProc>"));

    // Cancelled after the document was read: the reservation is refused and nothing is written.
    SituacaoCupom(ativa, "C");
    TReservaImpressaoNFCe reserva;
    // doc was read while the coupon was active, so this shows that Iniciar checks the current rows
    // again and does not rely on the earlier reading.
    EXPECT_EQ(Falha([&] { (void)FLoja->Iniciar(doc, Pedido(ativa), reserva); }), "Cupom nao esta ativo para impressao");
    // The coupon is made active again first, so the next refusal can come from the 155 answer
    // alone.
    SituacaoCupom(ativa, "F");
    Resposta(ativa, 155);
    EXPECT_EQ(Falha([&] { (void)FLoja->Iniciar(doc, Pedido(ativa), reserva); }),
              "Confirme autorizacao e situacao ativa da NFC-e antes de imprimir");
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_LEG_IMP_TENT")), 0);
    EXPECT_TRUE(FImpressora->Impressos.isEmpty());
    EXPECT_FALSE(Imprimivel(ativa));
}

TEST_F(ImpressaoCorrecaoLegada, ReservaConfirmacaoEReimpressaoNasTabelasLegadas) {
    const QString id = Corrigida(41);
    const TPedidoImpressaoNFCe pedido = Pedido(id);
    EXPECT_EQ(Imprimir(pedido).Situacao, ipConfirmada);
    EXPECT_EQ(Imprimir(pedido).Situacao, ipConfirmada); // the same key never prints twice
    EXPECT_EQ(FImpressora->Impressos, QStringList{id});
    EXPECT_TRUE(FLoja->Pendentes(TerminalFiscalTeste).isEmpty());
    EXPECT_EQ(
        FDados->Valor(QStringLiteral("select ESTADO from TB_PDV_LEG_IMPRESSAO where ID_DOCUMENTO = :D"), {{"D", id}})
            .ComoTexto(),
        "CONFIRMADA");
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_LEG_IMP_TENT"),
                             QStringLiteral("ID_DOCUMENTO = :D and TIPO = 'AUTORIZADA' and ESTADO = 'CONFIRMADA'"),
                             {{"D", id}}),
              1);
    // Confirmed here reports the earlier print: of this request and the reprint after it, the
    // reprint alone adds a copy, which brings the total from 1 to 2.
    EXPECT_EQ(Imprimir(Pedido(id)).Situacao, ipConfirmada); // another key: already printed
    EXPECT_EQ(Imprimir(Pedido(id, true)).Situacao, ipConfirmada);
    EXPECT_EQ(FImpressora->Impressos.size(), 2);
    // Without a reservation row only a reprint prints (and creates it).
    const QString semLinha = Corrigida(43);
    FDados->Sql(QStringLiteral("delete from TB_PDV_LEG_IMPRESSAO where ID_DOCUMENTO = :D"), {{"D", semLinha}});
    EXPECT_EQ(Falha([&] { (void)Imprimir(Pedido(semLinha)); }),
              "Documento sem pendencia de impressao; utilize a reimpressao");
    EXPECT_EQ(Imprimir(Pedido(semLinha, true)).Situacao, ipConfirmada);
    EXPECT_EQ(FImpressora->Impressos.size(), 3);

    // A print left running past its reservation is made uncertain by the next listing.
    const QString interrompida = Corrigida(42);
    TReservaImpressaoNFCe reserva;
    const TDocumentoImpressaoNFCe doc = FLoja->Documento(interrompida, TerminalFiscalTeste);
    // Iniciar without Confirmar stands for a program that stopped halfway. The assertion ends the
    // test on failure because reserva is used below.
    ASSERT_EQ(FLoja->Iniciar(doc, Pedido(interrompida), reserva).Situacao, ipIniciada);
    FDados->Sql(QStringLiteral("update TB_PDV_LEG_IMPRESSAO set RESERVADA_ATE = dateadd(-1 second to "
                               "current_timestamp) where ID_DOCUMENTO = :D"),
                {{"D", interrompida}});
    // The call does two things: it settles the expired reservation and does not offer the document
    // again, since paper may already have come out.
    EXPECT_TRUE(FLoja->Pendentes(TerminalFiscalTeste).isEmpty());
    EXPECT_EQ(FDados
                  ->Valor(QStringLiteral("select ULTIMO_ERRO from TB_PDV_LEG_IMP_TENT where ID = :K"),
                          {{"K", reserva.Tentativa}})
                  .ComoTexto(),
              "Aplicativo interrompido durante impressao; verificar o papel");
    // The late confirmation carries the settled attempt, so it cannot turn the uncertain print
    // into a confirmed one.
    EXPECT_EQ(Falha([&] { FLoja->Confirmar(reserva); }), "Confirmacao de impressao antiga ou substituida");

    TDocumentoImpressaoNFCe offline = doc;
    offline.Offline = true;
    EXPECT_EQ(Falha([&] { (void)FLoja->Iniciar(offline, Pedido(interrompida), reserva); }),
              "Fila legada imprime somente correcao autorizada");
    EXPECT_THROW(TImpressaoCorrecaoLegada(nullptr), EArgumentNilException);
}

// A start that proved the earlier copy gone makes the corrected NFC-e that
// copy was printing uncertain at once, live reservation or not; another
// terminal's start leaves it to its own copy.
TEST_F(ImpressaoCorrecaoLegada, PartidaTornaIncertaAImpressaoDaInstanciaAnterior) {
    const QString id = Corrigida(44);
    TReservaImpressaoNFCe reserva;
    // RESERVADA_ATE is left as Iniciar set it, so the change below does not depend on the lease
    // running out.
    ASSERT_EQ(FLoja->Iniciar(FLoja->Documento(id, TerminalFiscalTeste), Pedido(id), reserva).Situacao, ipIniciada);
    // State and error are joined into one text; coalesce is needed because in SQL joining with
    // NULL gives NULL and would hide the state.
    const auto estado = [&] {
        return FDados
            ->Valor(QStringLiteral("select ESTADO || '/' || coalesce(ULTIMO_ERRO, '') from TB_PDV_LEG_IMPRESSAO "
                                   "where ID_DOCUMENTO = :D"),
                    {{"D", id}})
            .ComoTexto();
    };
    // The return value counts the prints made uncertain: 0 for the other terminal, 1 for the
    // terminal that started it.
    EXPECT_EQ(FLoja->ExpirarInstanciaAnterior(TerminalFiscalTeste + 1), 0);
    EXPECT_EQ(estado(), QStringLiteral("IMPRIMINDO/"));
    EXPECT_EQ(FLoja->ExpirarInstanciaAnterior(TerminalFiscalTeste), 1);
    EXPECT_EQ(estado(), QStringLiteral("INCERTA/Aplicativo interrompido durante impressao; verificar o papel"));
    EXPECT_TRUE(FLoja->Pendentes(TerminalFiscalTeste).isEmpty()) << "never printed again unasked";
    EXPECT_EQ(Imprimir(Pedido(id, true)).Situacao, ipConfirmada);
    // One entry, from the reprint: the interrupted print called Iniciar on the store directly and
    // never reached the printer.
    EXPECT_EQ(FImpressora->Impressos, QStringList{id});
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
