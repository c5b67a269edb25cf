// The SiTef roads beyond the payment killed at every crash point they pass,
// in turn (the driver of testsupport/EstradaPontosFalha.h): the reversal of
// a card payment, the administrative menu and the cancellation of a card
// sale (the reversal, then the NFC-e's 110111). After each kill a fresh start
// settles what was left, a person ends any state it reports by its way out,
// with the acquirer's statement read from the CliSiTef simulator's state,
// and the simulators' own records hold the road's invariants.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUuid>
#include <cstdio>

#include "cancellation/screens/TelaCancelamentoVenda.h"
#include "cash/telas/TelaValidarUsuario.h"
#include "composition/CancelamentoComercialVenda.h"
#include "composition/tests/CheckoutSiTefTeste.h"
#include "composition/tests/ProgramaCartaoTeste.h"
#include "foundation/messages/EntradaDialogo.h"
#include "payments/tef/AdaptadoresAdministracaoSiTefKac.h"
#include "payments/tef/AdministracaoSiTef.h"
#include "payments/tef/ComprovantesSiTef.h"
#include "payments/tef/EstornoSiTef.h"
#include "payments/tef/RegularizacaoEstornoSiTef.h"
#include "payments/telas/TelaAdministracaoSiTef.h"
#include "sale/VendaJSON.h"
#include "testsupport/EstradaPontosFalha.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::PDV::Composicao::Teste;
using Kestro::Teste::IMundoEstrada;
using Kestro::Teste::TExecucaoArmada;
using Kestro::Teste::TSaidaEstado;
using Vendas::TEstadoPagamento;

namespace {

constexpr int FuncaoCredito = 3, FuncaoEstorno = 210, FuncaoAdministrativa = 110;
const QString Justificativa = QStringLiteral("Cliente desistiu da compra no caixa");

// Answers, while it lives, every message and entry window the way out opens:
// `responder` gets the window's text and says which button (empty: the
// first) or, for an entry, what to type.
class TRespondedor {
public:
    struct TResposta {
        QString Botao; // "btnPrimario", "btnSecundario"
        QString Valor; // typed into an entry
    };
    explicit TRespondedor(std::function<TResposta(const QString& texto)> responder) : FResponder(std::move(responder)) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Responder(); });
        FTimer.start(20);
    }

private:
    void Responder() {
        if (auto* s = Mensagens::Teste::JanelaVisivel<Caixa::TFrmValidarSupervisor>()) {
            // The program's own supervisor window: the demonstration supervisor.
            s->edtUsuario->setCurrentIndex(s->edtUsuario->findText(QStringLiteral("SUPERVISOR DEMONSTRACAO")));
            s->edtSenha->setText(QStringLiteral("4321"));
            s->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
        } else if (auto* e = Mensagens::Teste::JanelaVisivel<Mensagens::TfrmEntradaMensagemVCL>()) {
            e->findChild<QLineEdit*>(QStringLiteral("edtValor"))
                ->setText(FResponder(Mensagens::Teste::TextoMensagem(e)).Valor);
            Mensagens::Teste::Clicar(e, "btnPrimario");
        } else if (auto* m = Mensagens::Teste::JanelaVisivel<Mensagens::TfrmMensagemVCL>()) {
            const QString botao = FResponder(Mensagens::Teste::TextoMensagem(m)).Botao;
            Mensagens::Teste::Clicar(m, botao.isEmpty() ? "btnPrimario" : botao.toLatin1().constData());
        }
    }
    std::function<TResposta(const QString&)> FResponder;
    QTimer FTimer;
};

// The simulator's transactions of a function in a situation.
QList<QJsonObject> TransacoesDaFuncao(const Kestro::Teste::TAmbienteCliSiTef& clisitef, int funcao,
                                      const QString& situacao) {
    QList<QJsonObject> r;
    for (const QJsonObject& t : clisitef.Transacoes(situacao))
        if (t.value(QStringLiteral("funcao")).toInt() == funcao) r << t;
    return r;
}

// The acquirer's report of the reversal, as the simulator's state holds it.
TEF::TEstornoNaAdquirente EstornoNaAdquirente(const Kestro::Teste::TAmbienteCliSiTef& clisitef) {
    TEF::TEstornoNaAdquirente a;
    const QList<QJsonObject> estornos = TransacoesDaFuncao(clisitef, FuncaoEstorno, QStringLiteral("confirmada"));
    a.Estornado = !estornos.isEmpty();
    if (!a.Estornado) return a;
    const QJsonObject t = estornos.first();
    a.Referencia = QStringLiteral("ADQ-EST-") + t.value(QStringLiteral("nsu")).toString();
    a.NSU = t.value(QStringLiteral("nsu")).toString();
    a.DataHost =
        QDateTime::fromString(t.value(QStringLiteral("data")).toString() + t.value(QStringLiteral("hora")).toString(),
                              QStringLiteral("yyyyMMddHHmmss"));
    return a;
}

// What the supervisor answers each question of an interrupted reversal's
// regularisation on screen, from the acquirer's report.
TRespondedor::TResposta ResponderPeloRelatorio(const Kestro::Teste::TAmbienteCliSiTef& clisitef, const QString& texto) {
    const TEF::TEstornoNaAdquirente a = EstornoNaAdquirente(clisitef);
    if (texto.contains(QStringLiteral("relatorio da adquirente mostra o estorno")))
        return {a.Estornado ? QStringLiteral("btnPrimario") : QStringLiteral("btnSecundario"), {}};
    if (texto.contains(QStringLiteral("referencia do estorno"))) return {{}, a.Referencia};
    if (texto.contains(QStringLiteral("NSU do estorno"))) return {{}, a.NSU};
    if (texto.contains(QStringLiteral("Data e hora do estorno")))
        return {{}, a.DataHost.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))};
    return {}; // "Regularizar este estorno agora...?": yes
}

// A world over the module with SiTef at the simulator, its helper program
// and the simulator's state file as the acquirer's statement.
class TMundoSiTef : public IMundoEstrada, public TCheckoutSiTefPDV {
public:
    TMundoSiTef() : FImpressao(CliSiTef.Pasta + QStringLiteral("/impressao.bin")) {}
    // Another process's world, taken over to take a way out there.
    explicit TMundoSiTef(const QJsonObject& d)
        : TCheckoutSiTefPDV(d), FVenda(d.value(QStringLiteral("venda")).toString()),
          FPagamento(d.value(QStringLiteral("pagamento")).toString()),
          FImpressao(d.value(QStringLiteral("impressao")).toString()) {}
    QJsonObject Descricao() override {
        QJsonObject d = DescricaoCheckout();
        d.insert(QStringLiteral("venda"), FVenda);
        d.insert(QStringLiteral("pagamento"), FPagamento);
        d.insert(QStringLiteral("impressao"), FImpressao);
        return d;
    }
    void SoltarMundo() override { Soltar(); }

    // Started as the program starts: its single-instance guard proves the
    // dead copy gone, so the copies it was printing lapse at once.
    void Reiniciar() override {
        ReabrirComSupervisor();
        TSessaoComercialPDV sessao = T->PDV->SessaoComercial();
        sessao.ValidarSupervisor = [] { return true; };
        sessao.VendaSelecionada = [this] { return FVenda; };
        T->PDV->ConfigurarSessaoComercial(sessao);
        BancoDados::TConexao banco = Banco.Conectar();
        (void)TEF::ExpirarReservasViasSiTefInstanciaAnterior(banco, T->PDV->NumeroTerminal());
    }

protected:
    TExecucaoArmada Helper(const QString& ponto, const QStringList& modo) {
        return Kestro::Teste::ExecutarComPontoFalha(
            QStringLiteral("kestro_sitef_pdv_interrompido"),
            QStringList{Banco.Caminho(), CliSiTef.PastaBiblioteca, CliSiTef.PastaTrabalho, FImpressao, FVenda} + modo,
            ponto);
    }

    // The simulator's transactions of a function in a situation.
    QList<QJsonObject> Transacoes(int funcao, const QString& situacao) const {
        return TransacoesDaFuncao(CliSiTef, funcao, situacao);
    }
    // The simulator's transactions as "function:situation", in order.
    QString Simulador() const {
        QStringList r;
        for (const QJsonObject& t : CliSiTef.Transacoes())
            r << QStringLiteral("%1:%2")
                     .arg(t.value(QStringLiteral("funcao")).toInt())
                     .arg(t.value(QStringLiteral("situacao")).toString());
        return r.join(u',');
    }
    int Funcoes(int funcao) const {
        int n = 0;
        for (const QJsonObject& l : CliSiTef.Chamadas(QStringLiteral("IniciaFuncaoSiTefInterativo")))
            n += l.value(QStringLiteral("argumentos")).toObject().value(QStringLiteral("funcao")).toInt() == funcao;
        return n;
    }

    // An approved credit card payment of 10.00 on the sale in payment (NSU 000321); its ID.
    QString Pagar() {
        OpcoesSiTefTeste(*T, CliSiTef.PastaBiblioteca);
        TSessaoComercialPDV sessao = T->PDV->SessaoComercial();
        sessao.VendaSelecionada = [this] { return FVenda; };
        T->PDV->ConfigurarSessaoComercial(sessao);
        AbrirVenda(FVenda);
        const Pagamentos::TPedidoPagamento pedido = T->PDV->PrepararPedidoSiTefComercial(
            TEF::TDadosPedidoSiTef::IniciarNoCheckout(
                FVenda, 7, FinalizadoraCartao, TEF::OperacaoSiTefCredito, Vendas::Teste::M("10.00"),
                [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
            TAmbienteSiTef::ambHomologacao, CliSiTef.PastaBiblioteca, {});
        const Pagamentos::TResultadoProcessamentoPagamento pago = T->PDV->ProcessarPagamentoSiTefComercial(
            pedido, TAmbienteSiTef::ambHomologacao, CliSiTef.PastaBiblioteca, false);
        if (pago.Pagamento.Estado != TEstadoPagamento::epAprovado)
            throw Kestro::Exception(QStringLiteral("pagamento de preparo nao aprovado"));
        (void)Impressora.AguardarSilencio();
        Impressora.LimparRecebido();
        return pedido.Pagamento.ID;
    }

    // The payment and reversal scripts; the reversal served again if asked again.
    void CenarioEstorno() {
        QJsonObject estorno =
            TEF::Teste::RoteiroEstornoAprovado(FuncaoEstorno, QStringLiteral("000321"), QStringLiteral("15032024"),
                                               QStringLiteral("000900"), QStringLiteral("1000"));
        estorno.insert(QStringLiteral("repetir"), true);
        CliSiTef.Cenario(QJsonObject{
            {QStringLiteral("funcoes"),
             QJsonArray{TEF::Teste::RoteiroPagamentoAprovado(FuncaoCredito, QStringLiteral("000321")), estorno}}});
    }

    Vendas::TPagamentoVenda Pagamento() {
        return Pagamentos::TResultadoProcessamentoPagamento::DeVenda(T->PDV->VendasComerciais().Recuperar(FVenda),
                                                                     FPagamento)
            .Pagamento;
    }

    // The refund as the acquirer holds it: a payment cancelled here was
    // refunded at the library, and a card refunded there is cancelled here.
    QStringList FinsErradosEstorno() {
        QStringList f;
        const qsizetype estornos = Transacoes(FuncaoEstorno, QStringLiteral("confirmada")).size();
        const TEstadoPagamento estado = Pagamento().Estado;
        if (estado == TEstadoPagamento::epCancelado && estornos == 0)
            f << QStringLiteral("estorno registrado que a CliSiTef nao tem");
        if (estornos > 0 && estado != TEstadoPagamento::epCancelado)
            f << QStringLiteral("cartao estornado na CliSiTef com o pagamento em ") +
                     Vendas::NomeEstadoPagamento(estado);
        return f;
    }

    // The end of a reversal: the card refunded once at the library, nothing
    // pending there, the payment cancelled.
    QStringList ConferirEstornado() {
        QStringList f;
        if (Transacoes(FuncaoEstorno, QStringLiteral("confirmada")).size() != 1 ||
            !CliSiTef.Transacoes(QStringLiteral("pendente")).isEmpty())
            f << QStringLiteral("a CliSiTef nao tem o estorno confirmado uma vez: ") + Simulador();
        if (Pagamento().Estado != TEstadoPagamento::epCancelado)
            f << QStringLiteral("pagamento em ") + Vendas::NomeEstadoPagamento(Pagamento().Estado);
        return f;
    }

    // One charge confirmed once and never undone, at most one refund
    // confirmed, nothing left pending, the payment approved or cancelled.
    QStringList InvariantesEstorno() {
        QStringList f;
        if (Transacoes(FuncaoCredito, QStringLiteral("confirmada")).size() != 1)
            f << QStringLiteral("a cobranca nao esta confirmada uma vez: ") + Simulador();
        const qsizetype estornos = Transacoes(FuncaoEstorno, QStringLiteral("confirmada")).size();
        if (estornos > 1) f << QStringLiteral("%1 estornos confirmados").arg(estornos);
        if (!CliSiTef.Transacoes(QStringLiteral("pendente")).isEmpty())
            f << QStringLiteral("transacao pendente no simulador: ") + Simulador();
        const TEstadoPagamento estado = Pagamento().Estado;
        if (estado != TEstadoPagamento::epCancelado && estado != TEstadoPagamento::epAprovado)
            f << QStringLiteral("pagamento em ") + Vendas::NomeEstadoPagamento(estado);
        if (Dados
                ->Valor(QStringLiteral("select count(*) from (select VIA from TB_PDV_TEF_EST_IMP where ESTADO = "
                                       "'CONFIRMADA' group by ID_PAGAMENTO, VIA having count(*) > 1)"))
                .ComoInteiro() != 0)
            f << QStringLiteral("via de estorno confirmada duas vezes");
        if (T->PDV->SiTefComercialEmAndamento()) f << QStringLiteral("SiTef em andamento");
        return f;
    }

    // What the supervisor answers each question of an interrupted
    // reversal's regularisation on screen, from the acquirer's report.
    TRespondedor::TResposta ResponderEstorno(const QString& texto) const {
        return ResponderPeloRelatorio(CliSiTef, texto);
    }

    // The reversal copies whose print a dead process left uncertain.
    QList<int> ViasEstornoIncertas() {
        QList<int> vias;
        BancoDados::TConexao c = Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        BancoDados::TResultado r = tx.Consultar(
            QStringLiteral("select VIA from TB_PDV_TEF_EST_IMP where ID_PAGAMENTO = :P and ESTADO in ('IMPRIMINDO', "
                           "'INCERTA') order by VIA"),
            {{"P", FPagamento}});
        while (r.Proximo())
            vias << r.Texto(0).toInt();
        return vias;
    }

    static constexpr char ConfiraAsVias[] = "Confira as vias do estorno e use reimpressao explicita antes de retomar";

    QString FVenda, FPagamento, FImpressao;
};

// ---- The reversal of a card payment on the payment screen ------------------

class TMundoEstornoSiTef : public TMundoSiTef {
public:
    using TMundoSiTef::TMundoSiTef;
    TMundoEstornoSiTef() {
        FVenda = QStringLiteral("VENDA-ESTORNO");
        CenarioEstorno();
        FPagamento = Pagar();
        Soltar();
    }

    TExecucaoArmada Percorrer(const QString& ponto) override { return Helper(ponto, {FPagamento}); }

    // The start-up's check of the sale in payment on screen.
    QString Rodada() override {
        bool semPendencias = false;
        FAviso = T->PDV->VerificarPagamentoSiTef(FVenda, semPendencias);
        return QStringLiteral("%1|%2|%3")
            .arg(Vendas::NomeEstadoPagamento(Pagamento().Estado), Simulador(), Liquidacoes().join(u','));
    }

    QString Estado() override {
        switch (Pagamento().Estado) {
        case TEstadoPagamento::epCancelado: return {};
        case TEstadoPagamento::epAprovado:
            // Nothing refunded: the card stands and the operator asks for the reversal again.
            return QStringLiteral("tef.estorno.cartao_aprovado");
        case TEstadoPagamento::epCancelamentoPendente:
            return FAviso.startsWith(QStringLiteral("Estorno SiTef pendente"))
                       ? QStringLiteral("tef.estorno.pendente")
                       : QStringLiteral("tef.estorno.pendente_sem_aviso");
        default: return QStringLiteral("tef.estorno.pagamento_") + Vendas::NomeEstadoPagamento(Pagamento().Estado);
        }
    }

    QStringList Invariantes() override { return InvariantesEstorno(); }
    QStringList FinsErrados() override { return FinsErradosEstorno(); }
    using TMundoSiTef::ConferirEstornado;

    // The operator's reversal on the payment screen (the reversal dialog):
    // resumed from its phase, or the regularisation it offers taken with the
    // supervisor and the acquirer's report.
    // Two refusals tell the operator what to do before he repeats it: a
    // regularisation that ended with no refund (the card approved again),
    // and a reversal copy whose print is uncertain (he checks the paper and
    // reprints it with Ctrl+Shift+R).
    void Estornar() {
        TRespondedor respondedor([this](const QString& texto) { return ResponderEstorno(texto); });
        for (int vez = 1;; ++vez) {
            try {
                (void)T->PDV->EstornarOuRegularizarSiTefComercial(FVenda, FPagamento, Justificativa);
                return;
            } catch (const TEF::EConciliacaoSiTef& e) {
                const bool semDevolucao = e.Mensagem() == QLatin1String(TEF::MensagemEstornoEncerradoSemDevolucao) ||
                                          e.Mensagem() == QLatin1String(TEF::MensagemEstornoEncerradoSemPendencia);
                if (vez == 3 || (!semDevolucao && e.Mensagem() != QLatin1String(ConfiraAsVias))) throw;
                for (const int via : ViasEstornoIncertas())
                    (void)T->PDV->ReimprimirSiTefComercial(FVenda, FPagamento, via, true);
            }
        }
    }

private:
    QString FAviso;
};

const QString FimEstornado = QStringLiteral("cartao estornado uma vez na CliSiTef, pagamento cancelado");

const std::vector<TSaidaEstado<TMundoEstornoSiTef>>& SaidasEstornoSiTef() {
    static const std::vector<TSaidaEstado<TMundoEstornoSiTef>> saidas{
        {QStringLiteral("tef.estorno.pendente"),
         QStringLiteral("Estornar o pagamento SiTef de novo: retoma ou regulariza (supervisor)"),
         QStringLiteral("senha do supervisor; o relatorio da adquirente (estorno, referencia, NSU e data)"),
         [](TMundoEstornoSiTef& m) { m.Estornar(); }, FimEstornado,
         [](TMundoEstornoSiTef& m) { return m.ConferirEstornado(); }},
        {QStringLiteral("tef.estorno.cartao_aprovado"), QStringLiteral("Estornar o pagamento SiTef de novo"),
         QStringLiteral("nenhuma"), [](TMundoEstornoSiTef& m) { m.Estornar(); }, FimEstornado,
         [](TMundoEstornoSiTef& m) { return m.ConferirEstornado(); }},
    };
    return saidas;
}

// ---- The administrative menu (Ctrl+T) ---------------------------------------

class TMundoAdministracaoSiTef : public TMundoSiTef {
public:
    using TMundoSiTef::TMundoSiTef;
    TMundoAdministracaoSiTef() {
        FVenda = QStringLiteral("ADMINISTRACAO");
        CliSiTef.Cenario(QJsonObject{{QStringLiteral("funcoes"), QJsonArray{RoteiroMenu()}}});
        Soltar();
    }

    TExecucaoArmada Percorrer(const QString& ponto) override { return Helper(ponto, {QStringLiteral("administrar")}); }

    void Reiniciar() override {
        TMundoSiTef::Reiniciar();
        LigarCaixaSiTef(*T);
    }

    // Nothing runs by itself at a start: the window lists the operations.
    QString Rodada() override {
        return Dados
                   ->Valor(QStringLiteral("select list(ESTADO || ':' || coalesce(REGULARIZADA_EM, ''), ',') from "
                                          "TB_PDV_TEF_ADMIN"))
                   .ComoTexto() +
               u'|' + Vias() + u'|' + Simulador();
    }

    QString Estado() override {
        const QList<TEF::TAdministracaoSiTef> lista = Operacoes();
        if (lista.isEmpty()) return {};
        const TEF::TAdministracaoSiTef& a = lista.first();
        if (a.Pendente()) return QStringLiteral("tef.administracao.pendente");
        if (a.Estado == TEF::asConcluida && Vias() != u"1:CONFIRMADA,2:CONFIRMADA")
            return QStringLiteral("tef.administracao.via_nao_confirmada");
        return {};
    }

    // At most one confirmation, nothing pending at the library, a concluded
    // operation confirmed there with both copies printed once, and the
    // terminal free for the next menu.
    QStringList Invariantes() override {
        QStringList f;
        const qsizetype confirmadas = Transacoes(FuncaoAdministrativa, QStringLiteral("confirmada")).size();
        if (confirmadas > 1) f << QStringLiteral("%1 confirmacoes").arg(confirmadas);
        if (!CliSiTef.Transacoes(QStringLiteral("pendente")).isEmpty())
            f << QStringLiteral("transacao pendente no simulador: ") + Simulador();
        if (Funcoes(FuncaoAdministrativa) > 1) f << QStringLiteral("o menu abriu duas vezes");
        for (const TEF::TAdministracaoSiTef& a : Operacoes()) {
            if (a.Pendente()) f << QStringLiteral("operacao pendente");
            if (a.Estado == TEF::asConcluida && confirmadas != 1)
                f << QStringLiteral("concluida com %1 confirmacao(oes) no simulador").arg(confirmadas);
            if (a.Estado == TEF::asConcluida && Vias() != u"1:CONFIRMADA,2:CONFIRMADA")
                f << QStringLiteral("vias da operacao concluida: ") + Vias();
        }
        if (Dados
                ->Valor(
                    QStringLiteral("select count(*) from (select VIA from TB_PDV_TEF_ADM_IMP_TENT where RESULTADO "
                                   "= 'CONFIRMADA' and REIMPRESSAO = 0 group by ID_ADMIN, VIA having count(*) > 1)"))
                .ComoInteiro() != 0)
            f << QStringLiteral("via administrativa confirmada duas vezes");
        if (T->PDV->SiTefComercialEmAndamento()) f << QStringLiteral("SiTef em andamento");
        return f;
    }

    // An operation the library confirmed is one whose copies the shop must
    // be able to print: concluded here, never left uncertain or pending.
    QStringList FinsErrados() override {
        QStringList f;
        const qsizetype confirmadas = Transacoes(FuncaoAdministrativa, QStringLiteral("confirmada")).size();
        if (confirmadas == 0) return f;
        const QList<TEF::TAdministracaoSiTef> lista = Operacoes();
        if (lista.isEmpty()) f << QStringLiteral("operacao confirmada na CliSiTef sem registro no PDV");
        for (const TEF::TAdministracaoSiTef& a : lista)
            if (a.Estado != TEF::asConcluida)
                f << QStringLiteral("operacao confirmada na CliSiTef deixada %1: as vias nao se imprimem")
                         .arg(TEF::TextoEstadoAdministracaoSiTef(a.Estado));
        return f;
    }

    // The end of a regularisation: confirmed at the library and concluded
    // with both copies on paper, or nothing held there and released.
    QStringList ConferirRegularizada() {
        QStringList f;
        const bool confirmada = Transacoes(FuncaoAdministrativa, QStringLiteral("confirmada")).size() == 1;
        const QList<TEF::TAdministracaoSiTef> lista = Operacoes();
        if (lista.size() != 1) return {QStringLiteral("%1 operacoes").arg(lista.size())};
        const TEF::TAdministracaoSiTef& a = lista.first();
        if (!CliSiTef.Transacoes(QStringLiteral("pendente")).isEmpty())
            f << QStringLiteral("transacao pendente na CliSiTef");
        if (confirmada && (a.Estado != TEF::asConcluida || Vias() != u"1:CONFIRMADA,2:CONFIRMADA"))
            f << QStringLiteral("confirmada na CliSiTef, a operacao esta %1 com as vias %2")
                     .arg(TEF::TextoEstadoAdministracaoSiTef(a.Estado), Vias());
        if (!confirmada && (a.Estado != TEF::asIncerta || !a.Liberada))
            f << QStringLiteral("sem transacao na CliSiTef, a operacao esta %1")
                     .arg(TEF::TextoEstadoAdministracaoSiTef(a.Estado));
        return f;
    }

    // The concluded operation's copies each confirmed on paper once.
    QStringList ConferirVias() {
        if (Vias() != u"1:CONFIRMADA,2:CONFIRMADA") return {QStringLiteral("vias ") + Vias()};
        return {};
    }

    // The window's "Regularizar" on the pending operation, the supervisor
    // authorising and giving the acquirer's reference if asked.
    void Regularizar() {
        TRespondedor respondedor([](const QString&) {
            return TRespondedor::TResposta{{}, QStringLiteral("ADQ-2026-0001")};
        });
        NaJanela([](Apresentacao::TFrmAdministracaoSiTef* t) {
            t->FLista->setCurrentItem(t->FLista->topLevelItem(0));
            t->btnRecuperar->setFocus();
            Mensagens::Teste::Tecla(t->btnRecuperar, Qt::Key_Space);
        });
    }

    // The window's "Imprimir via" for each copy not confirmed on paper,
    // then, for one the window calls uncertain, "Reimprimir" once the
    // operator has checked the paper.
    void ImprimirVias() {
        TRespondedor respondedor([](const QString&) { return TRespondedor::TResposta{}; });
        NaJanela([this](Apresentacao::TFrmAdministracaoSiTef* t) {
            // Each action refreshes the list: the operation is selected again.
            const auto clicar = [t](int via, QPushButton* botao) {
                t->FLista->setCurrentItem(t->FLista->topLevelItem(0));
                t->FVias->setCurrentIndex(via - 1);
                botao->click();
            };
            for (const int via : {1, 2}) {
                if (!EstadoVia(via).startsWith(QLatin1String("CONFIRMADA"))) clicar(via, t->btnImprimir);
                if (!EstadoVia(via).startsWith(QLatin1String("CONFIRMADA"))) clicar(via, t->btnReimprimir);
            }
        });
    }

private:
    QString EstadoVia(int via) {
        return Dados->Valor(QStringLiteral("select ESTADO from TB_PDV_TEF_ADM_IMP where VIA = :V"), {{"V", via}})
            .ComoTexto();
    }

    // The menu's reversal (NSU handed out last, after both copies), pending until confirmed.
    static QJsonObject RoteiroMenu() {
        using Kestro::Teste::CampoCliSiTef;
        return QJsonObject{
            {QStringLiteral("funcao"), FuncaoAdministrativa},
            {QStringLiteral("trocas"),
             QJsonArray{CampoCliSiTef(105, QStringLiteral("20260320101600")),
                        CampoCliSiTef(156, QStringLiteral("REDE")), CampoCliSiTef(134, QStringLiteral("000900")),
                        CampoCliSiTef(110, QStringLiteral("0200")),
                        CampoCliSiTef(121, QStringLiteral("CANCELAMENTO ADM\nVIA CLIENTE")),
                        CampoCliSiTef(122, QStringLiteral("CANCELAMENTO ADM\nVIA LOJA")),
                        CampoCliSiTef(133, QStringLiteral("SITEFADM000900"))}},
            {QStringLiteral("final"), 0}};
    }

    QList<TEF::TAdministracaoSiTef> Operacoes() {
        return TEF::TRegistroAdministracaoSiTefFireDAC(std::make_shared<BancoDados::TConexao>(Banco.Conectar()))
            .Listar(T->PDV->NumeroTerminal());
    }
    QString Vias() {
        return Dados
            ->Valor(QStringLiteral("select list(VIA || ':' || ESTADO, ',') from (select VIA, ESTADO from "
                                   "TB_PDV_TEF_ADM_IMP order by VIA)"))
            .ComoTexto();
    }

    // The administration window (Ctrl+T) with `acao` taken, then closed.
    void NaJanela(const std::function<void(Apresentacao::TFrmAdministracaoSiTef*)>& acao) {
        bool aberta = false;
        Mensagens::Teste::AoAbrir<Apresentacao::TFrmAdministracaoSiTef>([&](Apresentacao::TFrmAdministracaoSiTef* t) {
            aberta = t->FLista->topLevelItemCount() > 0;
            if (aberta) acao(t);
            t->Fechar();
        });
        T->PDV->AdministrarTEF();
        if (!aberta) throw Kestro::Exception(QStringLiteral("a janela nao listou a operacao"));
    }
};

const std::vector<TSaidaEstado<TMundoAdministracaoSiTef>>& SaidasAdministracaoSiTef() {
    static const std::vector<TSaidaEstado<TMundoAdministracaoSiTef>> saidas{
        {QStringLiteral("tef.administracao.pendente"),
         QStringLiteral("Administracao SiTef (Ctrl+T), Regularizar (supervisor)"),
         QStringLiteral("senha do supervisor; referencia da adquirente quando a CliSiTef nao prova o resultado"),
         [](TMundoAdministracaoSiTef& m) { m.Regularizar(); },
         QStringLiteral("a operacao como a CliSiTef a tem: confirmada e concluida com as duas vias no papel, ou sem "
                        "transacao e liberada com a referencia da adquirente"),
         [](TMundoAdministracaoSiTef& m) { return m.ConferirRegularizada(); }},
        {QStringLiteral("tef.administracao.via_nao_confirmada"),
         QStringLiteral("Administracao SiTef (Ctrl+T), Imprimir via; Reimprimir a via incerta"),
         QStringLiteral("o papel conferido pelo operador"), [](TMundoAdministracaoSiTef& m) { m.ImprimirVias(); },
         QStringLiteral("as duas vias da operacao concluida confirmadas no papel"),
         [](TMundoAdministracaoSiTef& m) { return m.ConferirVias(); }},
    };
    return saidas;
}

// ---- The cancellation of a card sale: the reversal, then the 110111 ---------

class TMundoCancelamentoCartao : public TMundoSiTef {
public:
    using TMundoSiTef::TMundoSiTef;
    TMundoCancelamentoCartao() {
        FVenda = QStringLiteral("VENDA-CANCELAR");
        CenarioEstorno();
        FPagamento = Pagar();
        const Fiscal::TResultadoProcessamentoNFCe emitida = Emitir(FVenda);
        if (emitida.Situacao != Fiscal::pnAutorizada) throw Kestro::Exception(emitida.Mensagem);
        Soltar();
    }

    TExecucaoArmada Percorrer(const QString& ponto) override {
        return Helper(ponto, {FPagamento, QStringLiteral("cancelar"), UrlDoSefaz()});
    }

    void Reiniciar() override {
        FRodadas.reset();
        TMundoSiTef::Reiniciar();
        FRodadas = std::make_unique<TRodadasFiscaisPDV>(*T, UrlDoSefaz());
        // A dead worker's lease on the 110111 attempt is waited out (aged here).
        Dados->Sql(QStringLiteral("update TB_PDV_CANCEL_NFCE_TENT set RESERVADA_ATE = dateadd(-1 second to "
                                  "current_timestamp) where RESERVADA_ATE > current_timestamp"));
    }

    // The start-up's notice of open reversals, then the fiscal scheduler's round.
    QString Rodada() override {
        FAviso = T->PDV->EstornosSiTefPendentesDeVendasConcluidas();
        FRodadas->Rodada();
        return QStringLiteral("%1|%2|%3|%4|%5|%6")
            .arg(Vendas::NomeEstadoPagamento(Pagamento().Estado), Venda(), Pedido(), Documento(FVenda, "ESTADO"),
                 Simulador(), Sefaz.Comando(QStringLiteral("requisicoes=evento")));
    }

    QString Estado() override {
        const QString pedido = Pedido(), pagamento = Vendas::NomeEstadoPagamento(Pagamento().Estado).toLower();
        if (pedido.isEmpty() && Pagamento().Estado == TEstadoPagamento::epAprovado)
            return QStringLiteral("cancelamento.nao_solicitado");
        if (Venda() == u"CANCELADA" && Pagamento().Estado == TEstadoPagamento::epCancelado) return {};
        // The card refunded, the document standing: the start-up must say so.
        if (Pagamento().Estado == TEstadoPagamento::epCancelado &&
            !FAviso.contains(QStringLiteral("Cancelamento da NFC-e pendente de uma venda concluida cujo cartao SiTef "
                                            "de R$ 10,00 ja foi estornado")))
            return QStringLiteral("cancelamento.estornado_sem_aviso");
        return QStringLiteral("cancelamento.%1.%2").arg(pedido.toLower(), pagamento);
    }

    // The reversal's invariants, and at the authority exactly one 110111
    // when the sale is cancelled, none while the card stands.
    QStringList Invariantes() override {
        QStringList f = InvariantesEstorno();
        const int eventos = Eventos110111();
        if (eventos != (Venda() == u"CANCELADA" ? 1 : 0))
            f << QStringLiteral("%1 evento(s) 110111 na SEFAZ, a venda esta %2").arg(eventos).arg(Venda());
        return f;
    }

    // The refund as the acquirer holds it, and the sale with both its
    // document and its card, or with neither: cancelled with the NFC-e
    // cancelled and the card refunded, else concluded with both standing
    // or its cancellation still open.
    QStringList FinsErrados() override {
        QStringList f = FinsErradosEstorno();
        const QString documento = Documento(FVenda, "ESTADO");
        const bool estornado = Pagamento().Estado == TEstadoPagamento::epCancelado;
        if (Venda() == u"CANCELADA" && (documento != u"CANCELADO" || !estornado))
            f << QStringLiteral("venda cancelada com o documento %1 e o cartao em %2")
                     .arg(documento, Vendas::NomeEstadoPagamento(Pagamento().Estado));
        if (Venda() == u"CONCLUIDA" && estornado && documento == u"AUTORIZADO" && Pedido().isEmpty())
            f << QStringLiteral("venda concluida com a NFC-e autorizada e o cartao estornado, sem cancelamento aberto");
        return f;
    }

    // The end of the window's cancellation: the sale cancelled, its card
    // refunded once and one 110111 confirmed at the authority.
    QStringList ConferirCancelada() {
        QStringList f = ConferirEstornado();
        if (Venda() != u"CANCELADA" || Documento(FVenda, "ESTADO") != u"CANCELADO" || Eventos110111() != 1)
            f << QStringLiteral("venda %1, documento %2, %3 evento(s) 110111")
                     .arg(Venda(), Documento(FVenda, "ESTADO"))
                     .arg(Eventos110111());
        return f;
    }

    // The NFC-e window of the sale (Ctrl+X): "Cancelar NFC-e" with the
    // justification, or "Continuar cancelamento" for an order already
    // requested; the regularisation of an interrupted reversal it offers is
    // taken with the supervisor and the acquirer's report.
    // A reversal copy the window reports uncertain is reprinted with its
    // button (the paper checked) before the operator continues again.
    void CancelarNaJanela() {
        TRespondedor respondedor([this](const QString& texto) { return ResponderEstorno(texto); });
        Mensagens::Teste::AoAbrir<Cancelamento::TFrmCancelamentoVenda>([this](Cancelamento::TFrmCancelamentoVenda* j) {
            for (int vez = 0; vez < 3 && Venda() != u"CANCELADA"; ++vez) {
                for (const int via : ViasEstornoIncertas()) {
                    QPushButton* reimprimir = via == TEF::ViaClienteSiTef ? j->ViaCliente : j->ViaLoja;
                    reimprimir->setFocus();
                    Mensagens::Teste::Tecla(reimprimir, Qt::Key_Space);
                }
                const bool continuar = j->Processar->isVisible() && j->Processar->isEnabled();
                if (!continuar) j->Justificativa->setPlainText(Justificativa);
                QPushButton* botao = continuar ? j->Processar : j->Iniciar;
                botao->setFocus();
                Mensagens::Teste::Tecla(botao, Qt::Key_Space);
            }
            j->FecharClick();
        });
        (void)AbrirCancelamentoVenda(*T->PDV, *T->Conexao.Modulo, FVenda);
    }

private:
    int Eventos110111() { return Sefaz.Comando(QStringLiteral("requisicoes=evento:110111")).mid(3).toInt(); }
    QString Venda() {
        return Dados->Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA where ID = :V"), {{"V", FVenda}})
            .ComoTexto();
    }
    QString Pedido() {
        return Dados
            ->Valor(QStringLiteral("select ESTADO from TB_PDV_CANCEL_NFCE where ID_VENDA = :V"), {{"V", FVenda}})
            .ComoTexto();
    }

    std::unique_ptr<TRodadasFiscaisPDV> FRodadas;
    QString FAviso;
};

const QString FimCancelada =
    QStringLiteral("venda cancelada: cartao estornado uma vez na CliSiTef, um 110111 confirmado na SEFAZ");

const std::vector<TSaidaEstado<TMundoCancelamentoCartao>>& SaidasCancelamentoCartao() {
    static const std::vector<TSaidaEstado<TMundoCancelamentoCartao>> saidas{
        {QStringLiteral("cancelamento.nao_solicitado"), QStringLiteral("Cancelar NFC-e na janela da venda (Ctrl+X)"),
         QStringLiteral("a justificativa"), [](TMundoCancelamentoCartao& m) { m.CancelarNaJanela(); }, FimCancelada,
         [](TMundoCancelamentoCartao& m) { return m.ConferirCancelada(); }},
        {QStringLiteral("cancelamento.solicitado.aprovado"),
         QStringLiteral("Continuar cancelamento na janela da venda (Ctrl+X)"), QStringLiteral("nenhuma"),
         [](TMundoCancelamentoCartao& m) { m.CancelarNaJanela(); }, FimCancelada,
         [](TMundoCancelamentoCartao& m) { return m.ConferirCancelada(); }},
        // The card refunded, the NFC-e's order not yet ended.
        {QStringLiteral("cancelamento.solicitado.cancelado"),
         QStringLiteral("Continuar cancelamento na janela da venda (Ctrl+X)"), QStringLiteral("nenhuma"),
         [](TMundoCancelamentoCartao& m) { m.CancelarNaJanela(); }, FimCancelada,
         [](TMundoCancelamentoCartao& m) { return m.ConferirCancelada(); }},
        {QStringLiteral("cancelamento.transmitindo.cancelado"),
         QStringLiteral("Continuar cancelamento na janela da venda (Ctrl+X): consulta o evento"),
         QStringLiteral("nenhuma"), [](TMundoCancelamentoCartao& m) { m.CancelarNaJanela(); }, FimCancelada,
         [](TMundoCancelamentoCartao& m) { return m.ConferirCancelada(); }},
        {QStringLiteral("cancelamento.confirmado.cancelado"),
         QStringLiteral("Continuar cancelamento na janela da venda (Ctrl+X): cancela a venda"),
         QStringLiteral("nenhuma"), [](TMundoCancelamentoCartao& m) { m.CancelarNaJanela(); }, FimCancelada,
         [](TMundoCancelamentoCartao& m) { return m.ConferirCancelada(); }},
        {QStringLiteral("cancelamento.solicitado.cancelamento_pendente"),
         QStringLiteral("Continuar cancelamento (Ctrl+X): retoma ou regulariza o estorno (supervisor)"),
         QStringLiteral("senha do supervisor; o relatorio da adquirente (estorno, referencia, NSU e data)"),
         [](TMundoCancelamentoCartao& m) { m.CancelarNaJanela(); }, FimCancelada,
         [](TMundoCancelamentoCartao& m) { return m.ConferirCancelada(); }},
    };
    return saidas;
}

// ---- The cancellation of a concluded non-fiscal card sale (Ctrl+X, its edit screen) -----------

// The real program over the demonstration shop: the sale of 55.80 paid with
// the credit card of 10.00 (NSU 000321) and 45.80 in cash, concluded as a
// non-fiscal sale. The helper is this test run again as the program, which
// cancels it at Ctrl+X; every later start is the program's own under its
// single-instance guard, and the person learns what a kill left from its
// main window's start-up notice.
class TMundoCancelamentoNaoFiscal : public IMundoEstrada {
public:
    TMundoCancelamentoNaoFiscal() {
        QJsonObject estorno =
            TEF::Teste::RoteiroEstornoAprovado(FuncaoEstorno, QStringLiteral("000321"), QStringLiteral("15032024"),
                                               QStringLiteral("000900"), QStringLiteral("1000"));
        estorno.insert(QStringLiteral("repetir"), true);
        V.CliSiTef.Cenario(QJsonObject{
            {QStringLiteral("funcoes"),
             QJsonArray{TEF::Teste::RoteiroPagamentoAprovado(FuncaoCredito, QStringLiteral("000321")), estorno}}});
        {
            TProgramaComCartao p(V);
            TModulosPDV& m = p.Iniciar();
            VenderComCartaoEDinheiro(p, m);
            m.Tela->hide();
        }
        if (Venda() != u"CONCLUIDA" || Cartao() != u"APROVADO")
            throw Kestro::Exception(QStringLiteral("venda de preparo nao concluida com o cartao"));
        GravarPastas(V, FPasta);
    }
    // Another process's world: the program's folders taken over, its printer on this process's port.
    explicit TMundoCancelamentoNaoFiscal(const QJsonObject& d)
        : V(false), FPasta(d.value(QStringLiteral("pasta")).toString()) {
        (void)Retomar(V, FPasta);
    }
    QJsonObject Descricao() override { return {{QStringLiteral("pasta"), FPasta}}; }
    void SoltarMundo() override {
        FModulos = nullptr;
        FPrograma.reset();
    }

    TExecucaoArmada Percorrer(const QString& ponto) override {
        FPrograma.reset();
        return Kestro::Teste::ExecutarComPontoFalha(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=EstradaPontosFalha.CancelamentoVendaNaoFiscalCartao")}, ponto,
            {QStringLiteral("KESTRO_ESTRADA_NAO_FISCAL=") + FPasta});
    }

    // The program started again, its start-up notice kept.
    void Reiniciar() override {
        FPrograma.reset();
        // The dead helper printed on a port of its own.
        V.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set IMP_PORTA = :P where ID_CONFIGURACAO = 1"),
              {{"P", V.Impressora.Porta()}});
        FAviso.clear();
        TRespondedor respondedor([this](const QString& texto) {
            if (texto.startsWith(QLatin1String("Retomada do pagamento SiTef|"))) FAviso += texto;
            return TRespondedor::TResposta{};
        });
        FPrograma = std::make_unique<TProgramaComCartao>(V, true);
        FModulos = &FPrograma->Iniciar(false);
    }

    // Nothing runs by itself once started: the records as they stand.
    QString Rodada() override {
        QCoreApplication::processEvents();
        return Venda() + u'|' + V.Valor(QStringLiteral("select list(ESTADO, ',') from TB_PDV_PAGAMENTO")) + u'|' +
               V.Valor(QStringLiteral("select list(coalesce(CONCLUIDA_EM, ''), ',') from TB_PDV_CANCEL_NFISCAL")) +
               u'|' + Simulador();
    }

    QString Estado() override {
        if (Venda() == u"CANCELADA") return {};
        // A refund under way or made, the sale still concluded: the start must say so.
        if (Cartao() == u"CANCELAMENTO_PENDENTE")
            return FAviso.contains(QStringLiteral("Estorno SiTef pendente do pagamento de R$ 10,00"))
                       ? QStringLiteral("cancelamento_nao_fiscal.estorno_pendente")
                       : QStringLiteral("cancelamento_nao_fiscal.estorno_pendente_sem_aviso");
        if (Cartao() == u"CANCELADO")
            return FAviso.contains(QStringLiteral("cartao SiTef de R$ 10,00 ja foi estornado"))
                       ? QStringLiteral("cancelamento_nao_fiscal.estornado")
                       : QStringLiteral("cancelamento_nao_fiscal.estornado_sem_aviso");
        return PedidoAberto() ? QStringLiteral("cancelamento_nao_fiscal.solicitado")
                              : QStringLiteral("cancelamento_nao_fiscal.nao_solicitado");
    }

    // One charge confirmed once, at most one refund, nothing pending at the
    // library, the card approved or cancelled, no reversal copy confirmed
    // twice, at most one order open, the terminal free.
    QStringList Invariantes() override {
        QStringList f;
        if (NaCliSiTef(FuncaoCredito, "confirmada") != 1)
            f << QStringLiteral("a cobranca nao esta confirmada uma vez: ") + Simulador();
        if (NaCliSiTef(FuncaoEstorno, "confirmada") > 1) f << QStringLiteral("mais de um estorno confirmado");
        if (!V.CliSiTef.Transacoes(QStringLiteral("pendente")).isEmpty())
            f << QStringLiteral("transacao pendente no simulador: ") + Simulador();
        if (Cartao() != u"APROVADO" && Cartao() != u"CANCELADO") f << QStringLiteral("cartao em ") + Cartao();
        if (V.Valor(QStringLiteral("select count(*) from (select VIA from TB_PDV_TEF_EST_IMP where ESTADO = "
                                   "'CONFIRMADA' group by ID_PAGAMENTO, VIA having count(*) > 1)")) != u"0")
            f << QStringLiteral("via de estorno confirmada duas vezes");
        if (V.Valor(QStringLiteral("select count(*) from TB_PDV_CANCEL_NFISCAL where CONCLUIDA_EM is null")).toInt() >
            1)
            f << QStringLiteral("dois pedidos de cancelamento abertos");
        if (FModulos && FModulos->PDV->SiTefComercialEmAndamento()) f << QStringLiteral("SiTef em andamento");
        return f;
    }

    // The refund as the acquirer holds it, and the sale with its money or
    // without it: cancelled with everything given back, else concluded with
    // nothing given back unless its cancellation is still open.
    QStringList FinsErrados() override {
        QStringList f;
        const qsizetype estornos = NaCliSiTef(FuncaoEstorno, "confirmada");
        if (Cartao() == u"CANCELADO" && estornos == 0) f << QStringLiteral("estorno registrado que a CliSiTef nao tem");
        if (estornos > 0 && Cartao() != u"CANCELADO")
            f << QStringLiteral("cartao estornado na CliSiTef com o pagamento em ") + Cartao();
        const QString pagamentos = V.Valor(QStringLiteral("select list(distinct ESTADO, ',') from TB_PDV_PAGAMENTO"));
        if (Venda() == u"CANCELADA" && pagamentos != u"CANCELADO")
            f << QStringLiteral("venda cancelada com os pagamentos em ") + pagamentos;
        if (Venda() == u"CONCLUIDA" && !PedidoAberto() && pagamentos != u"APROVADO")
            f << QStringLiteral("venda concluida, sem cancelamento aberto, com os pagamentos em ") + pagamentos;
        return f;
    }

    // The end of the edit screen's cancellation: the card refunded once, the
    // cash handed back, the sale cancelled with its order concluded; an
    // order of a reversal that never happened closed with no effect.
    QStringList ConferirCancelada() {
        QStringList f;
        if (NaCliSiTef(FuncaoEstorno, "confirmada") != 1) f << QStringLiteral("estorno nao confirmado uma vez");
        if (Venda() != u"CANCELADA" ||
            V.Valor(QStringLiteral("select list(distinct ESTADO, ',') from TB_PDV_PAGAMENTO")) != u"CANCELADO")
            f << QStringLiteral("venda %1 com o cartao em %2").arg(Venda(), Cartao());
        if (V.Valor(QStringLiteral("select count(*) from TB_PDV_CANCEL_NFISCAL where CONCLUIDA_EM is null")) != u"0")
            f << QStringLiteral("pedido de cancelamento aberto");
        return f;
    }

    // Ctrl+X, the sale in the history, "Confirmar cancelamento" on its edit
    // screen with the cash's proof; the regularisation of an interrupted
    // reversal it offers taken with the supervisor and the acquirer's report.
    // A reversal copy whose print a kill left uncertain is printed again with
    // its button on the card's line (the paper checked) first. A reversal
    // that ended with no refund leaves the sale concluded: the operator asks
    // for the cancellation again.
    void CancelarNaJanela() {
        TRespondedor respondedor([this](const QString& texto) { return ResponderPeloRelatorio(V.CliSiTef, texto); });
        for (int vez = 0; vez < 3 && Venda() != u"CANCELADA"; ++vez)
            NaEdicaoPeloHistorico(*FModulos, [this](Cancelamento::TFrmCancelamentoEdicao* e) {
                for (const QString& via : ViasEstornoIncertas())
                    for (QPushButton* b : e->findChildren<QPushButton*>(via == u"1" ? QStringLiteral("ViaCliente")
                                                                                    : QStringLiteral("ViaLoja")))
                        if (b->isVisible()) {
                            b->setFocus();
                            Mensagens::Teste::Tecla(b, Qt::Key_Space);
                        }
                ConfirmarCancelamento(e, Justificativa);
            });
    }

private:
    // The reversal copies whose print a dead process left uncertain.
    QStringList ViasEstornoIncertas() {
        return V
            .Valor(QStringLiteral("select list(VIA, ',') from TB_PDV_TEF_EST_IMP where ESTADO in "
                                  "('IMPRIMINDO', 'INCERTA')"))
            .split(u',', Qt::SkipEmptyParts);
    }
    QString Venda() { return V.Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA")); }
    QString Cartao() {
        return V.Valor(QStringLiteral("select ESTADO from TB_PDV_PAGAMENTO where IDENTIFICACAO_EXTERNA = '000321'"));
    }
    bool PedidoAberto() {
        return V.Valor(QStringLiteral("select count(*) from TB_PDV_CANCEL_NFISCAL where CONCLUIDA_EM is null")) != u"0";
    }
    qsizetype NaCliSiTef(int funcao, const char* situacao) const {
        return TransacoesDaFuncao(V.CliSiTef, funcao, QString::fromLatin1(situacao)).size();
    }
    QString Simulador() const {
        QStringList r;
        for (const QJsonObject& t : V.CliSiTef.Transacoes())
            r << QStringLiteral("%1:%2")
                     .arg(t.value(QStringLiteral("funcao")).toInt())
                     .arg(t.value(QStringLiteral("situacao")).toString());
        return r.join(u',');
    }

    TVendaCartao V;
    const QString FPasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro-estrada-nao-fiscal"));
    std::unique_ptr<TProgramaComCartao> FPrograma;
    TModulosPDV* FModulos = nullptr;
    QString FAviso;
};

const QString FimCanceladaNaoFiscal =
    QStringLiteral("venda cancelada: cartao estornado uma vez na CliSiTef, dinheiro devolvido, pedido concluido");

const std::vector<TSaidaEstado<TMundoCancelamentoNaoFiscal>>& SaidasCancelamentoNaoFiscal() {
    const auto saida = [](const char* estado, const char* acao, const char* evidencia) {
        return TSaidaEstado<TMundoCancelamentoNaoFiscal>(
            QString::fromLatin1(estado), QString::fromLatin1(acao), QString::fromLatin1(evidencia),
            [](TMundoCancelamentoNaoFiscal& m) { m.CancelarNaJanela(); }, FimCanceladaNaoFiscal,
            [](TMundoCancelamentoNaoFiscal& m) { return m.ConferirCancelada(); });
    };
    static const std::vector<TSaidaEstado<TMundoCancelamentoNaoFiscal>> saidas{
        saida("cancelamento_nao_fiscal.nao_solicitado", "Confirmar cancelamento na venda (Ctrl+X)",
              "o motivo e a comprovacao da devolucao em dinheiro"),
        saida("cancelamento_nao_fiscal.solicitado", "Confirmar cancelamento na venda (Ctrl+X): retoma o pedido",
              "a comprovacao da devolucao em dinheiro"),
        saida("cancelamento_nao_fiscal.estorno_pendente",
              "Confirmar cancelamento na venda (Ctrl+X): retoma ou regulariza o estorno (supervisor)",
              "senha do supervisor; o relatorio da adquirente (estorno, referencia, NSU e data)"),
        saida("cancelamento_nao_fiscal.estornado", "Confirmar cancelamento na venda (Ctrl+X): conclui o pedido",
              "a comprovacao da devolucao em dinheiro"),
    };
    return saidas;
}

// In the helper run (KESTRO_ESTRADA_NAO_FISCAL names the world's folders):
// the program over them cancels the sale at Ctrl+X; true there.
bool CancelarNaoFiscalNoAjudante() {
    const QString pasta = qEnvironmentVariable("KESTRO_ESTRADA_NAO_FISCAL");
    if (pasta.isEmpty()) return false;
    TVendaCartao v(false);
    (void)Retomar(v, pasta);
    {
        TProgramaComCartao p(v);
        TModulosPDV& m = p.Iniciar(false);
        NaEdicaoPeloHistorico(m,
                              [](Cancelamento::TFrmCancelamentoEdicao* e) { ConfirmarCancelamento(e, Justificativa); });
        m.Tela->hide();
    }
    std::printf("TERMINOU\n");
    return true;
}

} // namespace

// The ways out drive the program's windows; one left open longer than a settling may take fails.
class EstradaPontosFalha : public Mensagens::Teste::TesteComJanelas {};

// Every pass of every point of the reversal of a card payment: one charge,
// at most one refund, the payment cancelled exactly when the refund is
// confirmed at the library.
TEST_F(EstradaPontosFalha, EstornoSiTef) {
    Kestro::Mensagens::Teste::TGuardaDialogos guarda(Kestro::Teste::LimiteAssentarMs);
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoEstornoSiTef>(
        QStringLiteral("tef.estorno"), [] { return std::make_unique<TMundoEstornoSiTef>(); }, SaidasEstornoSiTef(),
        Kestro::Teste::MatrizInteira(), [](const QJsonObject& d) { return std::make_unique<TMundoEstornoSiTef>(d); }));
}

// Every pass of every point of the administrative menu opened at Ctrl+T: at
// most one confirmation, never a second menu, the terminal free at the end.
TEST_F(EstradaPontosFalha, AdministracaoSiTef) {
    Kestro::Mensagens::Teste::TGuardaDialogos guarda(Kestro::Teste::LimiteAssentarMs);
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoAdministracaoSiTef>(
        QStringLiteral("tef.administracao"), [] { return std::make_unique<TMundoAdministracaoSiTef>(); },
        SaidasAdministracaoSiTef(), Kestro::Teste::MatrizInteira(),
        [](const QJsonObject& d) { return std::make_unique<TMundoAdministracaoSiTef>(d); }));
}

// Every pass of every point of the cancellation of a card sale: the refund
// confirmed once, and exactly one 110111 at the authority when the sale ends
// cancelled.
TEST_F(EstradaPontosFalha, CancelamentoVendaCartao) {
    Kestro::Mensagens::Teste::TGuardaDialogos guarda(Kestro::Teste::LimiteAssentarMs);
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoCancelamentoCartao>(
        QStringLiteral("tef.cancelamento_venda"), [] { return std::make_unique<TMundoCancelamentoCartao>(); },
        SaidasCancelamentoCartao(), Kestro::Teste::MatrizInteira(),
        [](const QJsonObject& d) { return std::make_unique<TMundoCancelamentoCartao>(d); }));
}

// Every pass of every point of the cancellation of a concluded non-fiscal
// card sale through the real program (Ctrl+X, its edit screen): the refund
// confirmed once, the sale cancelled with everything given back, and the
// start telling the person of a refund left under way or made.
TEST_F(EstradaPontosFalha, CancelamentoVendaNaoFiscalCartao) {
    if (CancelarNaoFiscalNoAjudante()) return;
    Kestro::Mensagens::Teste::TGuardaDialogos guarda(Kestro::Teste::LimiteAssentarMs);
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoCancelamentoNaoFiscal>(
        QStringLiteral("tef.cancelamento_nao_fiscal"), [] { return std::make_unique<TMundoCancelamentoNaoFiscal>(); },
        SaidasCancelamentoNaoFiscal(), Kestro::Teste::MatrizInteira(),
        [](const QJsonObject& d) { return std::make_unique<TMundoCancelamentoNaoFiscal>(d); }));
}
