// The program's roads killed at every crash point they pass, in turn (the
// driver of testsupport/EstradaPontosFalha.h): after each kill a fresh start
// settles what was left, a person ends any state the start reports by its way
// out, and the peers' own records hold the road's invariants.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <atomic>
#include <thread>

#include "checkout/fechamento/ConclusaoVendaCheckout.h"
#include "composition/AgendadorFiscalPDV.h"
#include "composition/tests/CheckoutSiTefTeste.h"
#include "composition/tests/ProgramaRESTFiscalTeste.h"
#include "nfce/printing/ImpressaoNFCeFireDAC.h"
#include "nfce/queue/EstadoEmissaoSegundoPlano.h"
#include "nfce/queue/FilaFiscal.h"
#include "nfce/regularization/ProcessarCancelamento.h"
#include "payments/tef/ComprovantesSiTef.h"
#include "payments/tef/RecuperacaoSiTef.h"
#include "payments/tef/RespostaSiTef.h"
#include "sale/VendaJSON.h"
#include "testsupport/EstradaPontosFalha.h"
#include "testsupport/environment/AmbienteTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::PDV::Composicao::Teste;
using Kestro::Teste::IMundoEstrada;
using Kestro::Teste::TDesfechoPonto;
using Kestro::Teste::TExecucaoArmada;
using Kestro::Teste::TSaidaEstado;
using Vendas::TEstadoPagamento;

namespace {

// ---- The debit card payment through SiTef --------------------------------

class TMundoPagamentoSiTef : public IMundoEstrada, public TCheckoutSiTefPDV {
public:
    const QString Venda = QStringLiteral("VENDA-ESTRADA");

    TMundoPagamentoSiTef() {
        FImpressao = CliSiTef.Pasta + QStringLiteral("/impressao.bin");
        CliSiTef.Cenario(QJsonObject{{QStringLiteral("funcoes"), QJsonArray{RoteiroDebitoSiTef(false)}}});
        AbrirVenda(Venda);
        Soltar();
    }
    // Another process's world, taken over to take a way out there.
    explicit TMundoPagamentoSiTef(const QJsonObject& descricao)
        : TCheckoutSiTefPDV(descricao), FImpressao(descricao.value(QStringLiteral("impressao")).toString()) {}

    QJsonObject Descricao() override {
        QJsonObject d = DescricaoCheckout();
        d.insert(QStringLiteral("impressao"), FImpressao);
        return d;
    }
    void SoltarMundo() override { Soltar(); }

    TExecucaoArmada Percorrer(const QString& ponto) override {
        return Kestro::Teste::ExecutarComPontoFalha(
            QStringLiteral("kestro_sitef_pdv_interrompido"),
            {Banco.Caminho(), CliSiTef.PastaBiblioteca, CliSiTef.PastaTrabalho, FImpressao, Venda}, ponto);
    }

    // Started as the program starts: its single-instance guard proves the
    // dead copy gone, so the card copies it was printing lapse at once.
    void Reiniciar() override {
        ReabrirComSupervisor();
        BancoDados::TConexao banco = Banco.Conectar();
        (void)TEF::ExpirarReservasViasSiTefInstanciaAnterior(banco, T->PDV->NumeroTerminal());
    }

    // The start-up's check of the sale's card payment.
    QString Rodada() override {
        bool semPendencias = false;
        FSomenteConsulta = false;
        try {
            FAviso = T->PDV->VerificarPagamentoSiTef(Venda, semPendencias);
        } catch (const TEF::ETentativaSomenteConsultaSiTef& falha) {
            FSomenteConsulta = true;
            FAviso = falha.Mensagem();
        }
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(int(Pagamento().Estado))
            .arg(CliSiTef.Transacoes(QStringLiteral("pendente")).size())
            .arg(CliSiTef.Transacoes(QStringLiteral("confirmada")).size())
            .arg(Liquidacoes().join(u','))
            .arg(FSomenteConsulta);
    }

    QString Estado() override {
        if (FSomenteConsulta) return QStringLiteral("tef.somente_consulta");
        if (!ViaIncerta().isEmpty()) return QStringLiteral("tef.via_incerta");
        switch (Pagamento().Estado) {
        case TEstadoPagamento::epAprovado:
        case TEstadoPagamento::epCancelado:
            return {};
        case TEstadoPagamento::epRecusado:
            // Closed as not charged with the supervisor: ended only with nothing charged at the library.
            return NaCliSiTef("confirmada") == 0 ? QString() : QStringLiteral("tef.recusado_com_cobranca");
        case TEstadoPagamento::epCriado:
            // Never started at the library: nothing outside, the checkout pays again.
            return Cobrancas() == 0 ? QString() : QStringLiteral("tef.pagamento_criado_com_cobranca");
        case TEstadoPagamento::epResultadoDesconhecido:
            return QStringLiteral("tef.resultado_desconhecido");
        default:
            return QStringLiteral("tef.pagamento_%1").arg(int(Pagamento().Estado));
        }
    }

    QStringList Invariantes() override {
        QStringList f;
        if (Cobrancas() > 1) f << QStringLiteral("mais de uma cobranca");
        const QStringList l = Liquidacoes();
        if (l.count(QStringLiteral("1")) > 1) f << QStringLiteral("confirmada duas vezes: ") + l.join(u',');
        if (const qsizetype c = l.indexOf(QStringLiteral("1")); c >= 0 && l.indexOf(QStringLiteral("0"), c) >= 0)
            f << QStringLiteral("desfeita depois de confirmada: ") + l.join(u',');
        const qsizetype confirmadas = CliSiTef.Transacoes(QStringLiteral("confirmada")).size();
        const bool aprovado = Pagamento().Estado == TEstadoPagamento::epAprovado;
        if (confirmadas != (aprovado ? 1 : 0))
            f << QStringLiteral("o simulador tem %1 confirmada(s), o pagamento esta em %2")
                     .arg(confirmadas)
                     .arg(int(Pagamento().Estado));
        if (!CliSiTef.Transacoes(QStringLiteral("pendente")).isEmpty())
            f << QStringLiteral("transacao pendente no simulador");
        if (Dados
                ->Valor(QStringLiteral("select count(*) from (select VIA from TB_PDV_TEF_IMP_TENTATIVA where "
                                       "RESULTADO = 'CONFIRMADA' and REIMPRESSAO = 0 group by ID_PAGAMENTO, VIA "
                                       "having count(*) > 1)"))
                .ComoInteiro() != 0)
            f << QStringLiteral("via confirmada duas vezes");
        if (T->PDV->SiTefComercialEmAndamento()) f << QStringLiteral("SiTef em andamento");
        return f;
    }

    // A charge the library holds confirmed is the customer's money taken:
    // the sale concludes and its NFC-e, carrying that card (the script's
    // brand 01 and authorization AUT777), is authorised at the authority.
    QStringList FinsErrados() override {
        if (CliSiTef.Transacoes(QStringLiteral("confirmada")).isEmpty()) return {};
        try {
            const Fiscal::TResultadoProcessamentoNFCe r = Emitir(Venda);
            if (r.Situacao != Fiscal::pnAutorizada)
                return {QStringLiteral("cobranca confirmada sem NFC-e autorizada: ") + r.Mensagem};
        } catch (const Kestro::Exception& e) {
            return {QStringLiteral("cobranca confirmada sem NFC-e: ") + e.Mensagem()};
        }
        const QString xml = Documento(Venda, "XML_AUTORIZADO");
        if (!xml.contains(QLatin1String("<tBand>01</tBand>")) || !xml.contains(QLatin1String("<cAut>AUT777</cAut>")))
            return {QStringLiteral("NFC-e autorizada sem o cartao cobrado")};
        return {};
    }

    // The charges the library settled each way.
    qsizetype NaCliSiTef(const char* situacao) const {
        return CliSiTef.Transacoes(QString::fromLatin1(situacao)).size();
    }
    Vendas::TEstadoPagamento EstadoPagamento() { return Pagamento().Estado; }
    // The copies of the payment confirmed on paper.
    int ViasConfirmadas() {
        return Dados
            ->Valor(QStringLiteral("select count(*) from TB_PDV_TEF_IMPRESSAO where ID_PAGAMENTO = :P and ESTADO = "
                                   "'CONFIRMADA'"),
                    {{"P", Pagamento().ID}})
            .ComoInteiro();
    }

    // The supervisor's regularisation, with what the acquirer's statement
    // (the simulator's state) says of the charge.
    void Regularizar() {
        TDtmPDV::TPerguntasSiTefPendente perguntas;
        // Asked only of an attempt the library no longer lists: the statement shows no charge then.
        perguntas.ConfirmarSemCobranca = [this] {
            return CliSiTef.Transacoes(QStringLiteral("confirmada")).isEmpty() &&
                   CliSiTef.Transacoes(QStringLiteral("pendente")).isEmpty();
        };
        perguntas.PerguntarReferencia = [](const QString&, const QString&, QString& referencia) {
            referencia = QStringLiteral("ADQ-REF-0777");
            return true;
        };
        perguntas.PerguntarCobranca = [this](const QString&, const QString&, QString& referencia) {
            referencia = QStringLiteral("ADQ-REF-0777");
            return CliSiTef.Transacoes(QStringLiteral("confirmada")).isEmpty() &&
                           CliSiTef.Transacoes(QStringLiteral("pendente")).isEmpty()
                       ? 0
                       : 1;
        };
        (void)T->PDV->RegularizarPagamentoSiTefComercial(Venda, Pagamento().ID, perguntas);
    }

    // The operator, having checked the paper, reprints the copy the notice
    // names (Ctrl+Shift+R), then checks the payment again (Verificar TEF).
    void ReimprimirEVerificar() {
        const QString via = ViaIncerta();
        TSessaoComercialPDV sessao = T->PDV->SessaoComercial();
        sessao.VendaSelecionada = [this] { return Venda; }; // the sale in payment on the checkout's screen
        T->PDV->ConfigurarSessaoComercial(sessao);
        if (T->PDV->ReimprimirSiTefComercial(Venda, Pagamento().ID,
                                             via == u"da loja" ? TEF::ViaLojaSiTef : TEF::ViaClienteSiTef,
                                             false) != TEF::TSituacaoViaSiTef::vsConfirmada)
            throw Kestro::Exception(QStringLiteral("reimpressao da via ") + via + QStringLiteral(" nao confirmada"));
        (void)Rodada();
    }

private:
    // The copy the start-up's check calls uncertain ("do cliente", "da loja"), empty when none.
    QString ViaIncerta() const {
        static const QRegularExpression aviso(QStringLiteral("^A impressao da via (do cliente|da loja) do "
                                                             "pagamento SiTef ficou incerta\\."));
        const QRegularExpressionMatch m = aviso.match(FAviso);
        return m.hasMatch() ? m.captured(1) : QString();
    }

    Vendas::TPagamentoVenda Pagamento() {
        const Vendas::TDadosVenda dados = T->PDV->VendasComerciais().Recuperar(Venda);
        return dados.Pagamentos.isEmpty() ? Vendas::TPagamentoVenda() : dados.Pagamentos.first();
    }

    QString FImpressao, FAviso;
    bool FSomenteConsulta = false;
};

// Nothing charged at the library: the charge undone there and the payment
// cancelled, or (an undo cut off once the library had taken it) the attempt
// closed as not charged with the supervisor.
QStringList ConferirSemCobranca(TMundoPagamentoSiTef& m) {
    QStringList f;
    if (m.NaCliSiTef("confirmada") != 0 || m.NaCliSiTef("pendente") != 0)
        f << QStringLiteral("a CliSiTef tem a cobranca confirmada ou pendente");
    if (m.NaCliSiTef("desfeita") != 1) f << QStringLiteral("a CliSiTef nao desfez a cobranca uma vez");
    if (m.EstadoPagamento() != TEstadoPagamento::epCancelado && m.EstadoPagamento() != TEstadoPagamento::epRecusado)
        f << QStringLiteral("pagamento em ") + Vendas::NomeEstadoPagamento(m.EstadoPagamento());
    return f;
}

// One charge confirmed at the library, the payment approved with both copies on paper.
QStringList ConferirCobrancaConfirmada(TMundoPagamentoSiTef& m) {
    QStringList f;
    if (m.NaCliSiTef("confirmada") != 1 || m.NaCliSiTef("pendente") != 0)
        f << QStringLiteral("a CliSiTef nao tem a cobranca confirmada uma vez");
    if (m.EstadoPagamento() != TEstadoPagamento::epAprovado)
        f << QStringLiteral("pagamento em ") + Vendas::NomeEstadoPagamento(m.EstadoPagamento());
    if (m.ViasConfirmadas() != 2) f << QStringLiteral("%1 via(s) confirmada(s)").arg(m.ViasConfirmadas());
    return f;
}

const std::vector<TSaidaEstado<TMundoPagamentoSiTef>>& SaidasPagamentoSiTef() {
    static const std::vector<TSaidaEstado<TMundoPagamentoSiTef>> saidas{
        {QStringLiteral("tef.somente_consulta"),
         QStringLiteral("Regularizar pagamento SiTef (supervisor): desfaz, ou encerra sem cobranca"),
         QStringLiteral("senha do supervisor; sem cobranca: a referencia do extrato da adquirente"),
         [](TMundoPagamentoSiTef& m) { m.Regularizar(); },
         QStringLiteral("cobranca desfeita na CliSiTef, pagamento cancelado ou encerrado sem cobranca; o operador "
                        "recebe de novo"),
         ConferirSemCobranca},
        {QStringLiteral("tef.via_incerta"),
         QStringLiteral("Reimprimir a via SiTef (Ctrl+Shift+R), depois Verificar TEF"),
         QStringLiteral("o papel conferido pelo operador"), [](TMundoPagamentoSiTef& m) { m.ReimprimirEVerificar(); },
         QStringLiteral("cobranca confirmada uma vez, as duas vias no papel, pagamento aprovado"),
         ConferirCobrancaConfirmada},
        {QStringLiteral("tef.resultado_desconhecido"), QStringLiteral("Regularizar pagamento SiTef (supervisor)"),
         QStringLiteral("senha do supervisor; cobranca e referencia do extrato da adquirente"),
         [](TMundoPagamentoSiTef& m) { m.Regularizar(); },
         QStringLiteral("o pagamento como a adquirente o tem: cobranca confirmada uma vez e aprovado, ou nenhuma "
                        "cobranca e encerrado sem cobranca"),
         [](TMundoPagamentoSiTef& m) {
             if (m.NaCliSiTef("confirmada") > 0) return ConferirCobrancaConfirmada(m);
             QStringList f;
             if (m.NaCliSiTef("pendente") != 0) f << QStringLiteral("cobranca pendente na CliSiTef");
             if (m.EstadoPagamento() != TEstadoPagamento::epRecusado &&
                 m.EstadoPagamento() != TEstadoPagamento::epCancelado)
                 f << QStringLiteral("sem cobranca, pagamento em ") + Vendas::NomeEstadoPagamento(m.EstadoPagamento());
             return f;
         }},
    };
    return saidas;
}

// ---- The NFC-e of a cash sale ---------------------------------------------

// A concluded cash sale's emission run by the helper; `comportamentos` are
// what the authority does with its first requests (the simulator's control
// lines, "programar=autorizacao:fechar").
class TMundoVendaNFCe : public IMundoEstrada, public TCheckoutSiTefPDV {
public:
    const QString Venda = QStringLiteral("VENDA-NFCE");

    // With `rodadas` the helper goes on with the program's fiscal rounds after
    // the emission; with `processoNovo` the program started again is the
    // helper too, a fresh process for its start and for each round.
    explicit TMundoVendaNFCe(const QStringList& comportamentos = {}, bool rodadas = false, bool processoNovo = false)
        : FRodadasNoAjudante(rodadas), FProcessoNovo(processoNovo) {
        for (const QString& linha : comportamentos) (void)Sefaz.Comando(linha);
        CadastrarEmitente();
        TornarFiscal();
        AbrirVenda(Venda);
        Vendas::TServicoVendas& v = T->PDV->VendasComerciais();
        v.CriarPagamento(Venda, QStringLiteral("PG-") + Venda,
                         Vendas::Teste::Pagamento(QStringLiteral("P1"), Vendas::TMeioPagamentoVenda::mpDinheiro, "10"));
        v.IniciarProcessamentoPagamento(Venda, QStringLiteral("PROC-") + Venda, QStringLiteral("P1"));
        v.AtualizarPagamento(Venda, QStringLiteral("APROVA-") + Venda, QStringLiteral("P1"),
                             TEstadoPagamento::epAprovado, QString(), QString());
        Soltar();
    }
    // Another process's world, taken over to take a way out there: its
    // printer is that process's, so what the way out prints is read there.
    explicit TMundoVendaNFCe(const QJsonObject& descricao)
        : TCheckoutSiTefPDV(descricao), FRodadasNoAjudante(false),
          FProcessoNovo(descricao.value(QStringLiteral("processoNovo")).toBool()) {}

    QJsonObject Descricao() override {
        QJsonObject d = DescricaoCheckout();
        d.insert(QStringLiteral("processoNovo"), FProcessoNovo);
        return d;
    }
    // The printers' DANFE counted before another process takes the way out,
    // which a reprint is judged against.
    void SoltarMundo() override {
        FRodadas.reset();
        if (T) FDANFEsAntes = DANFEsImpressos();
        Soltar();
    }

    TExecucaoArmada Percorrer(const QString& ponto) override {
        QStringList argumentos{Banco.Caminho(),
                               CliSiTef.PastaBiblioteca,
                               CliSiTef.PastaTrabalho,
                               CliSiTef.Pasta + QStringLiteral("/impressao.bin"),
                               Venda,
                               QStringLiteral("emitir"),
                               PastaFiscal};
        if (FRodadasNoAjudante) argumentos << QStringLiteral("rodadas");
        return Kestro::Teste::ExecutarComPontoFalha(QStringLiteral("kestro_sitef_pdv_interrompido"), argumentos,
                                                    ponto);
    }

    void Reiniciar() override {
        FRodadas.reset();
        Reabrir();
        // The 110112 attempts' leases are waited out (aged here).
        Dados->Sql(QStringLiteral("update TB_PDV_CANCEL_TENTATIVA set INICIADA_EM = dateadd(:S second to INICIADA_EM), "
                                  "CONCLUIDA_EM = dateadd(:S second to CONCLUIDA_EM)"),
                   {{"S", -(Fiscal::TProcessarCancelamento::SegundosReserva + 1)}});
        if (FProcessoNovo) {
            RodadaEmProcessoNovo(true);
            return;
        }
        FRodadas = std::make_unique<TRodadasFiscaisPDV>(*T, UrlFila());
        // Started as the program starts: its single-instance guard proves the
        // dead copy gone, so the sale's lease lapses and a sale it concluded is due.
        BancoDados::TConexao banco = Banco.Conectar();
        (void)Fiscal::ExpirarReservasInstanciaAnterior(banco, T->PDV->NumeroTerminal());
    }

    // The program's fiscal rounds (a sale still in payment is the checkout's).
    QString Rodada() override {
        if (FProcessoNovo)
            RodadaEmProcessoNovo(false);
        else
            FRodadas->Rodada();
        return Documentos() + u'|' + Pendencia() + u'|' + Sefaz.Comando(QStringLiteral("requisicoes=autorizacao")) +
               u'|' + Sefaz.Comando(QStringLiteral("requisicoes=evento:110112")) + u'|' +
               Dados->Valor(QStringLiteral("select list(ESTADO, ',') from TB_PDV_FISCAL_IMPRESSAO")).ComoTexto();
    }

    QString Estado() override {
        const QString pendencia = Pendencia();
        if (pendencia.isEmpty()) return QStringLiteral("venda.em_pagamento");
        if (AvisoFiscal() == u"Confira a impressao do DANFE na manutencao da NFC-e.")
            return QStringLiteral("danfe.incerta");
        const QStringList documentos = Documentos().split(u',', Qt::SkipEmptyParts);
        if (pendencia == u"CONCLUIDA" && documentos.count(QStringLiteral("AUTORIZADO")) == 1 &&
            documentos.size() == documentos.count(QStringLiteral("AUTORIZADO")) +
                                     documentos.count(QStringLiteral("SUBSTITUIDO")) +
                                     documentos.count(QStringLiteral("INUTILIZADO")) +
                                     documentos.count(QStringLiteral("REGULARIZADO")) +
                                     documentos.count(QStringLiteral("CANCELADO")))
            return EstadoDANFE();
        return QStringLiteral("nfce.%1.%2").arg(pendencia.toLower(), documentos.join(u'+').toLower());
    }

    // The checkout's notice of the sale's fiscal step.
    QString AvisoFiscal() {
        return Fiscal::TextoEmissaoSegundoPlano(Fiscal::LerEstadoEmissaoSegundoPlano(T->PDV->ConexaoComercial(), Venda))
            .Texto;
    }

    // The authorised document's DANFE printed, else what it is left as.
    QString EstadoDANFE() {
        const QString impressao =
            DaVenda(QStringLiteral("select I.ESTADO from TB_PDV_FISCAL_IMPRESSAO I join TB_PDV_FISCAL_DOCUMENTO D on "
                                   "D.ID = I.ID_DOCUMENTO join TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA "
                                   "where P.ID_VENDA = :V and D.ESTADO = 'AUTORIZADO'"));
        return impressao == u"CONFIRMADA" ? QString() : QStringLiteral("danfe.") + impressao.toLower();
    }

    // The operator, told to look at the paper, reprints the DANFE from the NFC-e maintenance.
    // The request is noted (in the world's folder, read by whichever process
    // judges it) before the print: a reprint cut off may still have printed.
    void ReimprimirDANFE() {
        FDANFEsAntes = DANFEsImpressos();
        QFile pedidas(ArquivoReimpressoes());
        if (!pedidas.open(QIODevice::Append) || pedidas.write("1\n") != 2 || !pedidas.flush())
            throw Kestro::Exception(QStringLiteral("a reimpressao pedida nao foi anotada"));
        pedidas.close();
        T->PDV->ImprimirNFCeComercial(Venda, true);
        (void)AguardarConferenciasDANFE();
    }

    // The reprint taken: one more DANFE of the authorised document came out
    // of the printer, and its print is confirmed.
    QStringList ConferirReimpressao() {
        QStringList f;
        if (const int agora = DANFEsImpressos(); agora <= FDANFEsAntes)
            f << QStringLiteral("nenhum DANFE saiu na impressora (%1 antes, %2 depois)").arg(FDANFEsAntes).arg(agora);
        if (const QString estado = EstadoDANFE(); !estado.isEmpty()) f << QStringLiteral("impressao em ") + estado;
        return f;
    }

    // The sale finished: its one NFC-e authorised at the authority and its DANFE out of the printer.
    QStringList ConferirFinalizada() {
        QStringList f;
        if (Pendencia() != u"CONCLUIDA") f << QStringLiteral("etapa fiscal da venda em '%1'").arg(Pendencia());
        if (DANFEsImpressos() == 0) f << QStringLiteral("nenhum DANFE da NFC-e autorizada saiu na impressora");
        return f;
    }

    // Against the authority's record of each key of the sale: at most one of
    // its NFC-e authorised and standing there, the one the program holds
    // authorised, and exactly one once the sale's fiscal step is done; the
    // program never holds authorised what the authority does not.
    QStringList FinsErrados() override {
        QStringList f;
        int valendo = 0;
        for (const auto& [chave, estado] : DocumentosComChave()) {
            const QString sefaz = Sefaz.Situacao(chave);
            const bool vale = sefaz == u"100" || sefaz == u"150";
            valendo += vale ? 1 : 0;
            if (estado == u"AUTORIZADO" && !vale)
                f << QStringLiteral("NFC-e autorizada no PDV, na SEFAZ em %1: %2").arg(sefaz, chave);
            else if (vale && estado != u"AUTORIZADO")
                f << QStringLiteral("NFC-e autorizada na SEFAZ, no PDV em %1: %2").arg(estado, chave);
        }
        if (valendo > 1 || (valendo == 0 && Pendencia() == u"CONCLUIDA"))
            f << QStringLiteral("venda com %1 NFC-e autorizada(s) na SEFAZ").arg(valendo);
        return f;
    }

    // The shop's record is the issuer the checkout emits with, its regime the
    // one its sales are opened with: the scheduler of the restarted program
    // reads its issuer from there.
    void CadastrarEmitente() {
        const Fiscal::TEmitenteNFCe e = Kestro::Teste::EmitenteNFCeTeste();
        T->Sql(QStringLiteral("update TB_EMPRESA set INSCR_ESTADUAL = '%1', RAZAO_SOCIAL = '%2', NOME_FANTASIA = '%3', "
                              "FONE = '%4', CEP = '%5', ENDERECO = '%6', NUMERO = '%7', BAIRRO = '%8', CIDADE = '%9', "
                              "UF = '%10', CRT = %11")
                   .arg(e.IE, e.RazaoSocial, e.Fantasia, e.Telefone, QString::number(e.CEP).rightJustified(8, u'0'),
                        e.Logradouro, e.Numero, e.Bairro, e.Municipio)
                   .arg(e.UF)
                   .arg(e.CRT));
        T->Sql(QStringLiteral("update or insert into TB_CIDADE (COD_IBGE, DESCRICAO, UF) values (%1, '%2', '%3') "
                              "matching (COD_IBGE)")
                   .arg(e.CodigoMunicipio)
                   .arg(e.Municipio, e.UF));
    }

    // The operator finishes the sale at the checkout, which prints what it emitted.
    void Finalizar() {
        LigarDANFE(*T);
        (void)Vendas::MapearEmissaoFiscal(EmitirVendaPDV(*T, Venda),
                                          [this] { T->PDV->ImprimirNFCeComercial(Venda, false); }, {}, {});
        (void)AguardarConferenciasDANFE();
    }

    // Against the authority's records: at most one document of the sale
    // authorised there, no number sent under two keys, a substitute's original
    // settled (its 110112 or its number voided; an original that never
    // reached the authority needs neither where it takes no voiding: SP's
    // NFC-e from 1 November 2026 on, by its clock).
    QStringList Invariantes() override {
        QStringList f;
        BancoDados::TConexao c = Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        BancoDados::TResultado r = tx.Consultar(QStringLiteral(
            "select D.CHAVE, D.NUMERO, D.SERIE, D.ESTADO, D.ID_ORIGINAL from TB_PDV_FISCAL_DOCUMENTO D join "
            "TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA where P.ID_VENDA = '%1'")
                                                    .arg(Venda));
        int autorizados = 0;
        QStringList originais;
        while (r.Proximo()) {
            const QString chave = r.Texto(0).trimmed(), estado = r.Texto(3).trimmed();
            if (chave.isEmpty()) continue;
            const int enviosChave = Sefaz.RequisicoesAutorizacao(chave);
            const int enviosNumero =
                Sefaz.RequisicoesAutorizacao(QStringLiteral("11222333000181"), 65, r.Texto(2).toInt(), r.Texto(1).toInt());
            if (enviosNumero > enviosChave) f << QStringLiteral("numero %1 enviado com outra chave").arg(r.Texto(1));
            if (estado == u"AUTORIZADO") {
                ++autorizados;
                if (enviosChave == 0) f << QStringLiteral("autorizado sem pedido na SEFAZ: ") + chave;
            }
            if (const QString original = r.Texto(4).trimmed(); !original.isEmpty()) originais << original;
        }
        if (autorizados > 1) f << QStringLiteral("%1 documentos autorizados da venda").arg(autorizados);
        f << InvariantesDANFE();
        if (!originais.isEmpty()) {
            const int eventos = Sefaz.Comando(QStringLiteral("requisicoes=evento:110112")).mid(3).toInt();
            const int inutilizacoes = Sefaz.Comando(QStringLiteral("requisicoes=inutilizacao")).mid(3).toInt();
            for (const QString& id : originais) {
                const QString chave =
                    Dados->Valor(QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO where ID = :D"), {{"D", id}})
                        .ComoTexto()
                        .trimmed();
                const bool semInutilizacao = chave.startsWith(QLatin1String("35")) && SefazSemInutilizacaoSP();
                if (eventos + inutilizacoes == 0 && !(semInutilizacao && Sefaz.RequisicoesAutorizacao(chave) == 0))
                    f << QStringLiteral("original do substituto sem 110112");
            }
        }
        return f;
    }

private:
    // The helper started over the database (the test lets go of it meanwhile):
    // with `partida` the program's start-up recovery, then one round.
    void RodadaEmProcessoNovo(bool partida) {
        Soltar();
        QStringList argumentos{Banco.Caminho(),
                               CliSiTef.PastaBiblioteca,
                               CliSiTef.PastaTrabalho,
                               PortaImpressora(),
                               Venda,
                               QStringLiteral("retomar"),
                               PastaFiscal};
        if (partida) argumentos << QStringLiteral("partida");
        const TExecucaoArmada r = Kestro::Teste::ExecutarComPontoFalha(QStringLiteral("kestro_sitef_pdv_interrompido"),
                                                                       argumentos, QString());
        Reabrir();
        if (r.Quebrou || !r.Saida.contains("RODADA"))
            throw Kestro::Exception(QStringLiteral("a rodada em processo novo falhou: ") + QString::fromUtf8(r.Saida));
    }

    // Against what the printers received (the dead helper's port file and the
    // restarted program's network printer), each document's DANFE by its key
    // in its QR codes: at most once but for the reprints a person asked for
    // after the notice, and a print confirmed only where one came out.
    QStringList InvariantesDANFE() {
        QStringList f;
        const QByteArray impresso = Impresso();
        BancoDados::TConexao c = Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        BancoDados::TResultado r = tx.Consultar(
            QStringLiteral("select D.CHAVE, coalesce(I.ESTADO, ''), D.TP_EMISSAO from TB_PDV_FISCAL_DOCUMENTO D join "
                           "TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA left join TB_PDV_FISCAL_IMPRESSAO I on "
                           "I.ID_DOCUMENTO = D.ID where P.ID_VENDA = :V"),
            {{"V", Venda}});
        while (r.Proximo()) {
            const QByteArray chave = r.Texto(0).trimmed().toLatin1();
            if (chave.size() != 44) continue;
            // An offline DANFE comes out in two copies, the consumer's and the shop's.
            const int vias = r.Inteiro(2) == Fiscal::TipoEmissaoOffline ? 2 : 1;
            const int vezes = QRCodesComChave(impresso, chave) / vias;
            if (const int pedidas = Reimpressoes(); vezes > 1 + pedidas)
                f << QStringLiteral("DANFE impresso %1 vezes, %2 reimpressao(oes) pedida(s)").arg(vezes).arg(pedidas);
            if (r.Texto(1).trimmed() == u"CONFIRMADA" && vezes == 0)
                f << QStringLiteral("DANFE confirmado sem impressao");
        }
        return f;
    }

    // The printer's QR codes (ESC/POS "GS ( k" model-2 store, function 180)
    // whose data carries `chave`: one per DANFE.
    static int QRCodesComChave(const QByteArray& bytes, const QByteArray& chave) {
        int n = 0;
        for (qsizetype i = bytes.indexOf("\x1d(k"); i >= 0 && i + 8 <= bytes.size();
             i = bytes.indexOf("\x1d(k", i + 1)) {
            const int tamanho = quint8(bytes[i + 3]) + 256 * quint8(bytes[i + 4]) - 3;
            if (bytes.mid(i + 5, 3) == "1P0" && tamanho > 0 && bytes.mid(i + 8, tamanho).contains(chave)) ++n;
        }
        return n;
    }

    // The authority's clock past SP's last day of voided NFC-e numbers.
    bool SefazSemInutilizacaoSP() {
        const QDateTime agora =
            QDateTime::fromString(Sefaz.Comando(QStringLiteral("relogio")).mid(3).trimmed(), Qt::ISODate);
        return agora.isValid() && agora >= QDateTime(QDate(2026, 11, 1), QTime(3, 0), Qt::UTC);
    }

    // The sale's documents that carry a key: key and state.
    QList<std::pair<QString, QString>> DocumentosComChave() {
        QList<std::pair<QString, QString>> lista;
        const QString linhas = DaVenda(
            QStringLiteral("select list(trim(D.CHAVE) || ':' || trim(D.ESTADO), ',') from TB_PDV_FISCAL_DOCUMENTO D "
                           "join TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA where P.ID_VENDA = :V and "
                           "char_length(trim(D.CHAVE)) = 44"));
        for (const QString& linha : linhas.split(u',', Qt::SkipEmptyParts))
            lista.append({linha.section(u':', 0, 0), linha.section(u':', 1)});
        return lista;
    }

    // What the printers received: the dead helper's port file and the
    // restarted program's network printer.
    QByteArray Impresso() {
        QFile arquivo(CliSiTef.Pasta + QStringLiteral("/impressao.bin"));
        (void)Impressora.AguardarSilencio();
        return (arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray()) + Impressora.Recebido();
    }

    // The DANFE of the sale's documents the printers received.
    int DANFEsImpressos() {
        const QByteArray impresso = Impresso();
        int n = 0;
        for (const auto& [chave, estado] : DocumentosComChave())
            n += QRCodesComChave(impresso, chave.toLatin1());
        return n;
    }

    QString Documentos() {
        return DaVenda(QStringLiteral("select list(D.ESTADO, ',') from (select D.ESTADO from TB_PDV_FISCAL_DOCUMENTO D "
                                      "join TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA where P.ID_VENDA = :V "
                                      "order by D.NUMERO) D"));
    }
    // The first column of `sql` with the sale as :V.
    QString DaVenda(const QString& sql) { return Dados->Valor(sql, {{"V", Venda}}).ComoTexto(); }
    const bool FRodadasNoAjudante;
    const bool FProcessoNovo;
    int FDANFEsAntes = 0;
    QString ArquivoReimpressoes() const { return CliSiTef.Pasta + QStringLiteral("/reimpressoes"); }
    // The reprints a person asked for, in whichever process.
    int Reimpressoes() const {
        QFile pedidas(ArquivoReimpressoes());
        return pedidas.open(QIODevice::ReadOnly) ? static_cast<int>(pedidas.readAll().count('\n')) : 0;
    }
    std::unique_ptr<TRodadasFiscaisPDV> FRodadas;

    QString Pendencia() {
        return DaVenda(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V"));
    }
};

std::vector<TSaidaEstado<TMundoVendaNFCe>> SaidasVendaNFCe() {
    return {{QStringLiteral("venda.em_pagamento"), QStringLiteral("Finalizar a venda no checkout (F10)"),
             QStringLiteral("nenhuma"), [](TMundoVendaNFCe& m) { m.Finalizar(); },
             QStringLiteral("venda concluida com sua NFC-e autorizada e o DANFE impresso"),
             [](TMundoVendaNFCe& m) { return m.ConferirFinalizada(); }},
            {QStringLiteral("danfe.incerta"), QStringLiteral("Reimprimir o DANFE na Manutencao de NFC-e"),
             QStringLiteral("o papel conferido pelo operador"), [](TMundoVendaNFCe& m) { m.ReimprimirDANFE(); },
             QStringLiteral("DANFE impresso outra vez e confirmado"),
             [](TMundoVendaNFCe& m) { return m.ConferirReimpressao(); }}};
}

std::unique_ptr<TMundoVendaNFCe> RetomarVendaNFCe(const QJsonObject& descricao) {
    return std::make_unique<TMundoVendaNFCe>(descricao);
}

// ---- The integrating system's order (POST "/api/venda") -------------------

// The program serving the REST service over the demonstration shop moved to
// Santa Catarina (a state that voids an unused number whatever the date).
class TMundoPedidoREST : public IMundoEstrada {
public:
    const QString Pedido = QStringLiteral("PED-ESTRADA");

    TMundoPedidoREST() = default;
    // Another process's world, taken over to take a way out there: the
    // program runs in this process over that one's database, folder and
    // port, its queue at that one's authority (the folder names it); the
    // authority's records are read there.
    explicit TMundoPedidoREST(const QJsonObject& descricao)
        : FSefazAlheia(std::make_unique<Kestro::Teste::TSimuladorSefaz>()),
          P(Kestro::Teste::TBancoTeste::Existente(descricao.value(QStringLiteral("banco")).toString(),
                                                  Kestro::Teste::ModeloEsquema().ConjuntoCaracteres),
            1, descricao.value(QStringLiteral("config")).toString(), *FSefazAlheia, QStringLiteral("SC")),
          FPasta(descricao.value(QStringLiteral("pasta")).toString()),
          FCancelamentoPedido(descricao.value(QStringLiteral("cancelamentoPedido")).toBool()) {
        P.Porta = descricao.value(QStringLiteral("porta")).toInt();
    }

    QJsonObject Descricao() override {
        return {{QStringLiteral("banco"), P.T.Banco.Caminho()},
                {QStringLiteral("config"), P.T.Config.Pasta},
                {QStringLiteral("porta"), P.Porta},
                {QStringLiteral("pasta"), FPasta},
                {QStringLiteral("cancelamentoPedido"), FCancelamentoPedido}};
    }
    // The program stopped: its database, its port and its single-instance guard free for the other process.
    void SoltarMundo() override { P.Programa.reset(); }

    // The helper program with the integrator's calls made once it is ready.
    TExecucaoArmada Percorrer(const QString& ponto) override {
        TExecucaoArmada r;
        const QString lista = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro-pontos")) +
                              QStringLiteral("/pontos.txt");
        QProcess filho;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.remove(QStringLiteral("KESTRO_PONTO_FALHA"));
        if (!ponto.isEmpty()) ambiente.insert(QStringLiteral("KESTRO_PONTO_FALHA"), ponto);
        ambiente.insert(QStringLiteral("KESTRO_PONTOS_FALHA_LISTA"), lista);
        filho.setProcessEnvironment(ambiente);
        filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        filho.start(QCoreApplication::applicationDirPath() +
                        QStringLiteral("/kestro_composition_venda_rest_interrompida"),
                    {P.T.Banco.Caminho(), P.T.Config.Pasta, QString::number(P.Porta), P.PortaDANFE()});
        if (!filho.waitForStarted(10000)) return r;
        std::thread cliente;
        QElapsedTimer relogio;
        relogio.start();
        std::atomic<bool> respondido = false;
        QElapsedTimer depois; // the steps after the answer
        while (filho.state() == QProcess::Running && relogio.elapsed() < 60000 &&
               !(depois.isValid() && depois.elapsed() > 1500)) {
            if (respondido && !depois.isValid()) depois.start();
            filho.waitForReadyRead(50);
            r.Saida += filho.readAllStandardOutput();
            if (!cliente.joinable() && r.Saida.contains("PRONTO"))
                cliente = std::thread([this, &respondido] {
                    FPrimeira = ChamadasDoIntegrador();
                    respondido = true;
                });
        }
        if (cliente.joinable()) cliente.join();
        if (FPrimeira.Status == 200 && !FCancelamentoPedido) FEntregue = FPrimeira;
        r.Quebrou = filho.state() == QProcess::NotRunning && filho.exitStatus() == QProcess::CrashExit;
        if (filho.state() != QProcess::NotRunning) {
            filho.kill();
            filho.waitForFinished(10000);
        }
        QFile arquivo(lista);
        if (arquivo.open(QIODevice::ReadOnly))
            r.Pontos = QString::fromUtf8(arquivo.readAll()).split(u'\n', Qt::SkipEmptyParts);
        r.Morto = !ponto.isEmpty() && r.Quebrou && !r.Pontos.isEmpty() && r.Pontos.last() == ponto.section(u':', 0, 0);
        return r;
    }

    // Started again as the shop would: the single-instance guard proves the dead copy gone.
    void Reiniciar() override {
        P.InstanciaUnica = true;
        if (!P.Iniciar()) throw Kestro::Exception(P.T.Erros.join(u'\n'));
        P.Modulos().Conexao->Operador()->SetCodigo(1);
        P.ImprimirEm(P.PortaDANFE());
        // The integrator opens its day again (refused when the dead run had opened it).
        (void)P.Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":0})");
    }

    // The program's own event loop and fiscal scheduler for a moment, then the integrator repeats its order.
    QString Rodada() override {
        Aguardar();
        FRepetida = P.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"),
                             Kestro::Teste::CorpoVendaFiscal(Pedido, 3));
        if (FRepetida.Status == 200) FEntregue = FRepetida;
        return QString::number(FRepetida.Status) + u'|' + FRepetida.Json().value(QStringLiteral("estado")).toString() +
               u'|' + Registros();
    }

    // What the integrator's repeat of the order says.
    QString Estado() override {
        // A cancellation asked and never answered 200 (its call cut off) is repeated, as the route asks.
        if (const QString guardada = Kestro::Teste::LerTexto(ArquivoCancelamento());
            !guardada.isEmpty() && guardada.section(u'\n', 0, 0) != u"200")
            return QStringLiteral("rest.cancelamento_sem_resposta");
        if (FRepetida.Status == 200) return {};
        const QString estado = FRepetida.Json().value(QStringLiteral("estado")).toString();
        if (FRepetida.Status == 409 && estado == u"CANCELADA") return {};
        return QStringLiteral("rest.%1_%2").arg(FRepetida.Status).arg(estado.toLower());
    }

    // The integrator's cancellation of the order (its own route), repeated
    // while the program's queue is busy with that document.
    // Its last answer is kept in the world's folder for whichever process judges it.
    void Cancelar() {
        // Asked, no answer yet: what a call cut off leaves.
        Kestro::Teste::GravarTexto(ArquivoCancelamento(), QStringLiteral("0\n"));
        QElapsedTimer relogio;
        relogio.start();
        do {
            FCancelamento = P.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda/cancelar/") + Pedido);
            if (FCancelamento.Status == 200 || !FCancelamento.Mensagem().startsWith(QLatin1String("Aguarde"))) break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        } while (relogio.elapsed() < 60000);
        Kestro::Teste::GravarTexto(ArquivoCancelamento(), QString::number(FCancelamento.Status) + u'\n' +
                                                              QString::fromUtf8(FCancelamento.Corpo));
    }

    // The integrator's cancellation, as its last answer was kept, taken.
    QStringList ConferirCancelamentoDoIntegrador() {
        const QString guardada = Kestro::Teste::LerTexto(ArquivoCancelamento());
        FCancelamento = {guardada.section(u'\n', 0, 0).toInt(), guardada.section(u'\n', 1).toUtf8(), {}};
        return ConferirCancelamento();
    }

    // The integrator's cancellation taken: answered 200, the sale cancelled,
    // and the authority holding its NFC-e cancelled or never received.
    QStringList ConferirCancelamento() {
        QStringList f;
        if (FCancelamento.Status != 200)
            f << QStringLiteral("cancelamento respondido %1: %2")
                     .arg(FCancelamento.Status)
                     .arg(QString::fromUtf8(FCancelamento.Corpo));
        if (const QString venda = P.Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA")); venda != u"CANCELADA")
            f << QStringLiteral("venda em ") + venda;
        const QString chave = P.Valor(QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO"));
        if (const QString sefaz = chave.isEmpty() ? QString() : P.Sefaz.Situacao(chave);
            !sefaz.isEmpty() && !sefaz.startsWith(u"101") && sefaz != u"217")
            f << QStringLiteral("NFC-e na SEFAZ em ") + sefaz;
        return f;
    }

    // Against the rows and the authority's records: one coupon and one sale
    // per order, at most one document, never two authorisation requests, a
    // number never authorised voided, an open sale never left.
    QStringList Invariantes() override {
        QStringList f;
        if (const QString n = P.Valor(QStringLiteral("select count(*) from TB_CUPOM where CEGID_TICKET = '%1'")
                                          .arg(Pedido));
            n != u"1")
            f << QStringLiteral("%1 cupons do pedido").arg(n);
        if (const QString n = P.Valor(QStringLiteral("select count(*) from TB_PDV_VENDA")); n != u"1")
            f << QStringLiteral("%1 vendas do pedido").arg(n);
        const QString venda = P.Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA"));
        if (venda != u"CONCLUIDA" && venda != u"CANCELADA") f << QStringLiteral("venda em ") + venda;
        if (const QString n = P.Valor(QStringLiteral("select count(*) from TB_PDV_FISCAL_DOCUMENTO")); n.toInt() > 1)
            f << QStringLiteral("%1 documentos").arg(n);
        const QString chave = P.Valor(QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO"));
        if (chave.isEmpty()) return f;
        const QString estado = P.Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO"));
        const int envios = P.Sefaz.RequisicoesAutorizacao(chave);
        if (envios > 1) f << QStringLiteral("%1 pedidos de autorizacao").arg(envios);
        if (venda == u"CONCLUIDA" && estado != u"AUTORIZADO") f << QStringLiteral("venda concluida com ") + estado;
        if (venda == u"CANCELADA" && estado == u"AUTORIZADO") f << QStringLiteral("venda cancelada autorizada");
        if (envios == 0 && P.Sefaz.Comando(QStringLiteral("requisicoes=inutilizacao")) != u"OK 1")
            f << QStringLiteral("numero nunca enviado e nao inutilizado");
        return f;
    }

    // Against the authority's record of the key: a concluded sale has its
    // NFC-e authorised there, a cancelled one has none standing; an order
    // answered 200 was given that authorised NFC-e; the NFC-e the authority
    // authorised through the order's own send (the send's answer journaled)
    // is never cancelled but at the integrator's request; the DANFE of a
    // concluded sale is printed or, cut by a crash, left to the operator.
    QStringList FinsErrados() override {
        QStringList f;
        const QString venda = P.Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA"));
        const QString chave = P.Valor(QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO"));
        const QString sefaz = chave.isEmpty() ? QStringLiteral("217") : P.Sefaz.Situacao(chave);
        const bool autorizada = sefaz == u"100" || sefaz == u"150";
        if (venda == u"CONCLUIDA" && !autorizada)
            f << QStringLiteral("venda concluida sem NFC-e autorizada na SEFAZ (%1)").arg(sefaz);
        if (venda == u"CANCELADA" && autorizada) f << QStringLiteral("venda cancelada com a NFC-e autorizada na SEFAZ");
        // The order's own send authorised it (the send's answer, or its query's
        // protocol for the stored XML): only the integrator's own request cancels it.
        if (!FCancelamentoPedido && sefaz.startsWith(u"101") &&
            P.Valor(QStringLiteral("select count(*) from TB_PDV_FISCAL_TENTATIVA where ACAO = 'ENVIAR'")) != u"0")
            f << QStringLiteral("cancelada a NFC-e que a SEFAZ autorizou pelo proprio envio do pedido");
        // Each order ends delivered (its NFC-e authorised at the authority, its
        // fiscal task concluded) or cancelled before sending (nothing of it at the authority).
        if (!FCancelamentoPedido && venda == u"CONCLUIDA" && FEntregue.Status != 200)
            f << QStringLiteral("pedido concluido e nunca entregue (SEFAZ em %1)").arg(sefaz);
        if (!FCancelamentoPedido && venda == u"CANCELADA" && !chave.isEmpty() && sefaz != u"217")
            f << QStringLiteral("pedido cancelado com a NFC-e na SEFAZ em %1").arg(sefaz);
        if (const QString pendencia = P.Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA"));
            venda == u"CONCLUIDA" && pendencia != u"CONCLUIDA")
            f << QStringLiteral("pedido entregue com a tarefa fiscal em '%1'").arg(pendencia);
        if (FEntregue.Status == 200) {
            const QString entregue =
                FEntregue.Json().value(QStringLiteral("nfce")).toObject().value(QStringLiteral("chave")).toString();
            if (entregue != chave || (!autorizada && !FCancelamentoPedido))
                f << QStringLiteral("pedido entregue com a NFC-e %1, a SEFAZ em %2").arg(entregue, sefaz);
        }
        if (const QString impressao = P.Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_IMPRESSAO"));
            venda == u"CONCLUIDA" && impressao != u"CONFIRMADA" && impressao != u"INCERTA")
            f << QStringLiteral("DANFE da venda concluida em '%1'").arg(impressao);
        return f;
    }

protected:
    // The program's own event loop and fiscal scheduler for a moment.
    static void Aguardar() {
        QElapsedTimer relogio;
        relogio.start();
        while (relogio.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QString Registros() {
        return P.Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA")) + u'|' +
               P.Valor(QStringLiteral("select ESTADO || ':' || coalesce(CSTAT, 0) from TB_PDV_FISCAL_DOCUMENTO")) +
               u'|' + P.Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")) + u'|' +
               P.Sefaz.Comando(QStringLiteral("requisicoes=inutilizacao"));
    }
    // The calls the integrator makes of the helper (any thread): its day
    // opened, then its order; the last answer.
    virtual Kestro::Teste::TRespostaREST ChamadasDoIntegrador() {
        (void)Kestro::Teste::ChamarDeOutraThread(P.Porta, "POST", QStringLiteral("/api/pdv/abrirdia"),
                                                 R"({"valor":0})");
        return Kestro::Teste::ChamarDeOutraThread(P.Porta, "POST", QStringLiteral("/api/venda"),
                                                  Kestro::Teste::CorpoVendaFiscal(Pedido));
    }

    // The authority of a world taken over is the other process's; this one only stands in for it.
    std::unique_ptr<Kestro::Teste::TSimuladorSefaz> FSefazAlheia;
    Kestro::Teste::TProgramaRESTFiscal P{1, nullptr, QStringLiteral("SC")};
    // The world's own folder (what a way out taken in another process leaves for this one).
    const QString FPasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro-mundo-rest"));
    Kestro::Teste::TRespostaREST FPrimeira, FRepetida, FEntregue, FCancelamento;
    // The integrator itself asked for the delivered order's cancellation.
    bool FCancelamentoPedido = false;

private:
    QString ArquivoCancelamento() const { return FPasta + QStringLiteral("/cancelamento"); }
};

std::unique_ptr<TMundoPedidoREST> RetomarPedidoREST(const QJsonObject& descricao) {
    return std::make_unique<TMundoPedidoREST>(descricao);
}

const std::vector<TSaidaEstado<TMundoPedidoREST>>& SaidasPedidoREST() {
    static const std::vector<TSaidaEstado<TMundoPedidoREST>> saidas{
        {QStringLiteral("rest.409_aguardando_consulta"),
         QStringLiteral("POST /api/venda/cancelar/<pedido> (sistema integrador)"),
         QStringLiteral("o token do integrador"), [](TMundoPedidoREST& m) { m.Cancelar(); },
         QStringLiteral("pedido cancelado: a venda cancelada, sua NFC-e cancelada na SEFAZ ou nunca recebida"),
         [](TMundoPedidoREST& m) { return m.ConferirCancelamentoDoIntegrador(); }},
        {QStringLiteral("rest.cancelamento_sem_resposta"),
         QStringLiteral("POST /api/venda/cancelar/<pedido> outra vez (sistema integrador)"),
         QStringLiteral("o token do integrador"), [](TMundoPedidoREST& m) { m.Cancelar(); },
         QStringLiteral("pedido cancelado: a venda cancelada, sua NFC-e cancelada na SEFAZ ou nunca recebida e seu "
                        "numero inutilizado"),
         [](TMundoPedidoREST& m) { return m.ConferirCancelamentoDoIntegrador(); }},
    };
    return saidas;
}

// The same program, the order delivered (200) beforehand; the helper is
// killed during the integrator's cancellation of it, which the integrator
// repeats, as the route asks, until it answers 200.
class TMundoCancelamentoREST : public TMundoPedidoREST {
public:
    TMundoCancelamentoREST() {
        (void)Percorrer(QString());
        if (FPrimeira.Status != 200)
            throw Kestro::Exception(QStringLiteral("pedido nao entregue: ") + QString::fromUtf8(FPrimeira.Corpo));
        FCancelamentoPedido = true;
        FSoCancelar = true;
    }
    explicit TMundoCancelamentoREST(const QJsonObject& descricao) : TMundoPedidoREST(descricao) { FSoCancelar = true; }

    QString Rodada() override {
        Aguardar();
        FCancelamento = P.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda/cancelar/") + Pedido);
        return QString::number(FCancelamento.Status) + u'|' + FCancelamento.Mensagem() + u'|' + Registros() + u'|' +
               P.Sefaz.Comando(QStringLiteral("requisicoes=evento:110111"));
    }

    // What the integrator's repeat of the cancellation says.
    QString Estado() override {
        if (FCancelamento.Status == 200) return {};
        return QStringLiteral("rest.cancelamento_%1").arg(FCancelamento.Status);
    }

    // The order cancelled as asked: the sale cancelled, the authority holding
    // its one 110111.
    QStringList FinsErrados() override {
        QStringList f = TMundoPedidoREST::FinsErrados();
        if (FCancelamento.Status == 200) {
            f << ConferirCancelamento();
            const QString chave = P.Valor(QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO"));
            if (const QString sefaz = P.Sefaz.Situacao(chave); sefaz != u"101 110111")
                f << QStringLiteral("cancelamento respondido 200, a SEFAZ em ") + sefaz;
        }
        return f;
    }

protected:
    Kestro::Teste::TRespostaREST ChamadasDoIntegrador() override {
        if (!FSoCancelar) return TMundoPedidoREST::ChamadasDoIntegrador();
        return Kestro::Teste::ChamarDeOutraThread(P.Porta, "POST", QStringLiteral("/api/venda/cancelar/") + Pedido);
    }

private:
    bool FSoCancelar = false;
};

} // namespace

// Every pass of every point of a debit payment, and of each way out of the
// states it stops in: at most one charge, never an undo after a
// confirmation, the sale's payment as the library holds it.
TEST(EstradaPontosFalha, PagamentoSiTef) {
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoPagamentoSiTef>(
        QStringLiteral("tef.pagamento"), [] { return std::make_unique<TMundoPagamentoSiTef>(); },
        SaidasPagamentoSiTef(), true,
        [](const QJsonObject& descricao) { return std::make_unique<TMundoPagamentoSiTef>(descricao); }));
}

// Every pass of every point of an order: one sale and one number per order,
// at most one authorisation request, nothing left open.
TEST(EstradaPontosFalha, PedidoREST) {
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoPedidoREST>(
        QStringLiteral("rest.pedido"), [] { return std::make_unique<TMundoPedidoREST>(); }, SaidasPedidoREST(),
        Kestro::Teste::MatrizInteira(), RetomarPedidoREST));
}

// Every pass of every point of the integrator's cancellation of a delivered
// order: the route, repeated, ends with the sale cancelled and its NFC-e
// cancelled at the authority once.
TEST(EstradaPontosFalha, CancelamentoPedidoREST) {
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoCancelamentoREST>(
        QStringLiteral("rest.cancelamento"), [] { return std::make_unique<TMundoCancelamentoREST>(); }, {},
        Kestro::Teste::MatrizInteira(),
        [](const QJsonObject& descricao) { return std::make_unique<TMundoCancelamentoREST>(descricao); }));
}

// Every pass of every point of a cash sale's NFC-e: one authorised document
// per sale at the authority, no number under two keys, a substitute's
// original settled.
TEST(EstradaPontosFalha, VendaNFCe) {
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoVendaNFCe>(
        QStringLiteral("nfce.venda"), [] { return std::make_unique<TMundoVendaNFCe>(QStringList(), false, true); },
        SaidasVendaNFCe(), true, RetomarVendaNFCe));
}

// The same sale whose first send reaches the authority but whose answer is
// lost and whose first query finds nothing: the offline substitute is
// printed and sent, and the original, found authorised, is cancelled by
// substitution (110112); the helper runs those rounds too, so each of their
// points is killed.
TEST(EstradaPontosFalha, VendaNFCeContingencia) {
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoVendaNFCe>(
        QStringLiteral("nfce.contingencia"),
        [] {
            return std::make_unique<TMundoVendaNFCe>(QStringList{QStringLiteral("programar=autorizacao:fechar"),
                                                                 QStringLiteral("programar=consulta:217")},
                                                     true);
        },
        SaidasVendaNFCe(), true, RetomarVendaNFCe));
}
