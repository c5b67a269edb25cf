// The operator's totals correction of a sale the authority rejected for its
// totals eleven minutes ago, killed at every crash point of its query and audit
// in turn: the program started again (the dead copy's lease lapses at once)
// and its fiscal queue's rounds (the corrected XML sent, its 704 re-dated),
// or the maintenance screen's correction asked again, end the sale
// authorised under its own key with the totals of its items; nothing is
// corrected without the authority's 217 first, no XML goes out twice and no
// second NFC-e is issued.
#include <gtest/gtest.h>

#include "nfce/corrections/ConflitoNumeracaoKac.h"
#include "nfce/corrections/tests/CorrecaoTotaisTeste.h"
#include "nfce/corrections/tests/FixtureVendaSimulador.h"
#include "nfce/queue/ExecutorFila.h"
#include "nfce/queue/FilaFiscal.h"
#include "nfce/queue/LoteFiscal.h"
#include "testsupport/fiscal/MundoVendaSefaz.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::TExecucaoArmada;
using Kestro::Teste::TSaidaEstado;

// A sale the authority rejected 533 (the product total of the XML it
// received is not what the items make) whose automatic correction by the
// program's fiscal queue stayed inconclusive (the authority did not answer
// its query): the row waits for the operator at the maintenance screen.
class FixtureCorrecaoTotais : public FixtureVendaSimulador {
public:
    void PrepararRejeicao() {
        PrepararFila();
        FSefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("533")});
        Rejeitar();
    }
    // The program's queue, with its automatic corrections, over the fixture's component.
    void PrepararFila() {
        FExecutor = std::make_shared<TExecutorFila>(
            [this](const std::shared_ptr<BancoDados::TConexao>& conexao) {
                TExecucaoFila x;
                x.Emitir = [this](const QString& venda, const QString& trabalhador, bool q, bool s, bool recompor,
                                  const TPrepararReassinaturaNFCe& reassinar) {
                    return FEmissao->Executar(venda, trabalhador, q, s, recompor, reassinar);
                };
                x.RegularizarData = [this, conexao](const QString& venda, const QString& trabalhador, int operador) {
                    return Correcoes::RegularizarDataFiscalFila(conexao, FComponente, FLoja.Servico, FGateway,
                                                                *FEmissao, venda, trabalhador, operador);
                };
                x.RecalcularTotais = [this, conexao](const QString& venda) {
                    return Correcoes::RecalcularTotaisFila(conexao, FComponente, FLoja.Servico, FGateway, venda);
                };
                // Without an operator, as the program's queue runs it.
                x.ConferirConflito = [this, conexao](const QString& venda, bool comConsulta) {
                    return Correcoes::ConferirConflito562Kac(conexao, FComponente, venda, {}, Vendas::Teste::Terminal,
                                                             0, comConsulta);
                };
                x.Encerrar = [this] { FComponente.NotasFiscais().Clear(); };
                return x;
            },
            true);
    }
    void Rejeitar() {
        FVenda = QStringLiteral("VENDA-TOTAIS");
        const TResultadoProcessamentoNFCe r = VenderEEmitir(FVenda);
        ASSERT_EQ(Doc("CSTAT"), "533") << r.Mensagem.toStdString();
        ASSERT_EQ(Doc("ESTADO"), "REJEITADO");
        FDocumento = Doc("ID");
        FChave = Doc("CHAVE");
        // What the authority received, eleven minutes ago: a product total the items do not make.
        (void)GravarXMLEmitidoAntes(TotalDosProdutosErrado(Doc("XML_PREPARADO")), 660);
        ASSERT_TRUE(Doc("XML_PREPARADO").contains(QStringLiteral("<vProd>10.10</vProd>")));
        // The queue's next round: its query of the key gets no answer.
        FSefaz->Programar(QStringLiteral("consulta"), {QStringLiteral("http500")});
        RodadaFila();
        FSefaz->Comando(QStringLiteral("limpar-programacao"));
        ASSERT_EQ(Pendencia(), "INTERVENCAO");
        ASSERT_TRUE(Valor(QStringLiteral("select ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA"))
                        .ComoTexto()
                        .startsWith(QStringLiteral("Consulta inconclusiva.")));
        ASSERT_EQ(FSefaz->RequisicoesAutorizacao(FChave), 1);
    }
    // One round of the program's fiscal queue (what is due in a while, due now).
    void RodadaFila() {
        Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = dateadd(-1 second to "
                           "current_timestamp) where PROXIMA_EXECUCAO > current_timestamp"));
        (void)TFilaFiscalFireDAC::Processar(FLoja.Conexao, Vendas::Teste::Terminal, FTrabalhador, FExecutor,
                                            [] { return false; });
    }
    QString Pendencia() { return Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto(); }

    QString FVenda, FDocumento, FChave;
    std::shared_ptr<TExecutorFila> FExecutor;
    const QString FTrabalhador = NovoIdentificadorFiscal();
};

class TMundoCorrecaoTotais : public Kestro::Teste::TMundoVendaSefaz<FixtureCorrecaoTotais> {
public:
    TMundoCorrecaoTotais() { PrepararRejeicao(); }
    explicit TMundoCorrecaoTotais(const QJsonObject& d) : TMundoVendaSefaz(d) {
        FComponente.Configuracoes().Arquivos().PathNFe = Tomada("pasta_nfe");
        FVenda = Tomada("venda");
        FDocumento = Tomada("documento");
        FChave = Tomada("chave");
        PrepararFila();
    }
    void DescreverMundo(QJsonObject& d) override {
        d.insert(QStringLiteral("pasta_nfe"), FComponente.Configuracoes().Arquivos().PathNFe);
        d.insert(QStringLiteral("venda"), FVenda);
        d.insert(QStringLiteral("documento"), FDocumento);
        d.insert(QStringLiteral("chave"), FChave);
    }
    TExecucaoArmada Percorrer(const QString& ponto) override {
        return ExecutarAjudante(QStringLiteral("kestro_nfce_correcao_totais_interrompida"),
                                {Base(), FComponente.Configuracoes().Arquivos().PathNFe, FVenda, FDocumento}, ponto);
    }
    // The program started again: its single-instance guard proves the dead copy gone.
    void Reiniciar() override { (void)ExpirarReservasFilaInstanciaAnterior(*FLoja.Conexao, Vendas::Teste::Terminal); }
    QString Rodada() override {
        RodadaFila();
        return QStringLiteral("%1|%2|%3|%4|%5|%6")
            .arg(Doc("ESTADO"), Doc("CSTAT"), Pendencia())
            .arg(Contar("TB_PDV_FISCAL_CORRECAO"))
            .arg(FSefaz->RequisicoesAutorizacao(FChave))
            .arg(Contar("TB_PDV_FISCAL_TENTATIVA"));
    }
    // The maintenance screen's row of the sale.
    QString Estado() override {
        const QString p = Pendencia();
        if (p == u"CONCLUIDA")
            return {};
        if (p == u"INTERVENCAO" && Doc("ESTADO") == u"REJEITADO")
            return QStringLiteral("correcao.totais.rejeitada");
        return QStringLiteral("fila.") + p.toLower() + u'.' + Doc("ESTADO").toLower();
    }
    QStringList Invariantes() override {
        QStringList f;
        // One correction per rejection (the totals, then the date of a resend past its five minutes)...
        if (const int n = Contar("(select CSTAT_REJEICAO from TB_PDV_FISCAL_CORRECAO group by CSTAT_REJEICAO having "
                                 "count(*) > 1) R");
            n > 0)
            f << QStringLiteral("uma rejeicao corrigida mais de uma vez");
        // ...each after the authority's 217 of the same key, concluded before it was recorded.
        if (const int n = Contar("TB_PDV_FISCAL_CORRECAO C",
                                 "not exists (select 1 from TB_PDV_FISCAL_TENTATIVA T where T.ID = C.ID_CONSULTA and "
                                 "T.ID_DOCUMENTO = C.ID_DOCUMENTO and T.ACAO = 'CONSULTAR' and T.CSTAT = 217 and "
                                 "T.CONCLUIDA_EM is not null and T.CHAVE_RETORNO = C.CHAVE)");
            n > 0)
            f << QStringLiteral("%1 correcao(oes) sem a consulta 217 que a provou").arg(n);
        // Each XML the sale had went out once at most: the rejected one and each correction's.
        const int xmls = 1 + Contar("TB_PDV_FISCAL_CORRECAO");
        if (const int n = FSefaz->RequisicoesAutorizacao(FChave); n > xmls)
            f << QStringLiteral("a NFC-e foi enviada %1 vezes para %2 XML(s)").arg(n).arg(xmls);
        if (const int n = Contar("TB_PDV_FISCAL_DOCUMENTO"); n != 1)
            f << QStringLiteral("a venda tem %1 documentos fiscais").arg(n);
        return f;
    }
    // Against the authority's record: the sale authorised under its own key,
    // with the totals its items make, and the program holding that.
    QStringList FinsErrados() override {
        QStringList f;
        const QString sefaz = FSefaz->Comando(QStringLiteral("situacao=") + FChave);
        const bool autorizadaSefaz = sefaz.startsWith(QStringLiteral("OK 100"));
        const bool autorizadaAqui = Doc("ESTADO") == u"AUTORIZADO";
        if (autorizadaSefaz != autorizadaAqui)
            f << QStringLiteral("a SEFAZ responde %1 para a chave, o PDV tem o documento %2").arg(sefaz, Doc("ESTADO"));
        if (autorizadaAqui && !Doc("XML_AUTORIZADO").contains(QStringLiteral("<vProd>10.00</vProd>")))
            f << QStringLiteral("a NFC-e autorizada nao tem o total dos itens da venda");
        if (const QString todas = FSefaz->Comando(QStringLiteral("requisicoes=autorizacao"));
            todas != QStringLiteral("OK %1").arg(FSefaz->RequisicoesAutorizacao(FChave)))
            f << QStringLiteral("a SEFAZ recebeu outra NFC-e para a venda (%1)").arg(todas);
        return f;
    }
    // "Resolver pendencia" at the maintenance screen: "Recalcular totais", the reason typed, the supervisor.
    void CorrigirDeNovo() {
        TCorrecaoTotaisOperador correcao(Base(), FComponente.Configuracoes().Arquivos().PathNFe,
                                         [this](TKacNFe& n) { return ComponenteDoTerminal(n); });
        const Correcoes::TResultadoCorrecaoTotaisNFCe r = correcao.Corrigir(FLoja.Conexao, FVenda, FDocumento);
        if (r.Situacao != Correcoes::ctCorrigida && r.Situacao != Correcoes::ctAutorizada)
            throw Kestro::Exception(r.Mensagem);
    }
    QStringList ConferirAutorizada() {
        if (Doc("ESTADO") != u"AUTORIZADO" || Pendencia() != u"CONCLUIDA")
            return {QStringLiteral("a venda nao terminou autorizada (%1, %2)").arg(Doc("ESTADO"), Pendencia())};
        return {};
    }
};

} // namespace

TEST(EstradaPontosFalha, CorrecaoTotais) {
    const std::vector<TSaidaEstado<TMundoCorrecaoTotais>> saidas{
        {QStringLiteral("correcao.totais.rejeitada"),
         QStringLiteral("Manutencao NFC-e: Resolver pendencia -> Recalcular totais (motivo, supervisor)"),
         QStringLiteral("motivo da correcao; senha do supervisor"), [](TMundoCorrecaoTotais& m) { m.CorrigirDeNovo(); },
         QStringLiteral("a NFC-e corrigida autorizada sob a mesma chave, sem nova cobranca"),
         [](TMundoCorrecaoTotais& m) { return m.ConferirAutorizada(); }},
    };
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoCorrecaoTotais>(
        QStringLiteral("correcao.totais"), [] { return std::make_unique<TMundoCorrecaoTotais>(); }, saidas, false,
        [](const QJsonObject& d) { return std::make_unique<TMundoCorrecaoTotais>(d); }));
}

// The way out the table gives for a sale left rejected at the maintenance
// screen, taken from that state itself (no kill leaves it today): the
// correction asked again ends the sale authorised, judged as the driver does.
TEST(CorrecaoTotaisEstrada, SaidaDaManutencaoTerminaAutorizada) {
    TMundoCorrecaoTotais m;
    ASSERT_EQ(m.Estado(), QStringLiteral("correcao.totais.rejeitada"));
    m.CorrigirDeNovo();
    // The queue's rounds until one changes nothing.
    QString antes, depois = m.Rodada();
    for (int i = 0; i < 10 && depois != antes; ++i) {
        antes = depois;
        depois = m.Rodada();
    }
    EXPECT_EQ(m.Estado(), QString());
    EXPECT_EQ(m.ConferirAutorizada(), QStringList());
    EXPECT_EQ(m.FinsErrados(), QStringList());
    EXPECT_EQ(m.Invariantes(), QStringList());
}

} // namespace Kestro::PDV::Fiscal::Teste
