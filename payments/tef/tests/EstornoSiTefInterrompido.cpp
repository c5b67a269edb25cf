// Helper process of the reversal's kill test: reverses payment PG-1 of sale
// V1 over the database, the CliSiTef simulator (KESTRO_CLISITEF_CENARIO
// comes from the test's environment) and a loopback receipt printer, as the
// central module drives it, to the end ("RESULTADO <payment state>" or
// "ERRO <message>") unless the crash point the test armed
// (KESTRO_PONTO_FALHA) kills it first.
//
//   kestro_estorno_sitef_interrompido <database> <library> <work folder> <printer port>
// The database password comes in KESTRO_TESTE_SENHA_BANCO.
#include <QCoreApplication>
#include <cstdio>

#include "foundation/core/Identificador.h"
#include "payments/tef/AdaptadoresEstornoSiTefKac.h"
#include "payments/tef/ComprovantesEstornoSiTef.h"
#include "payments/tef/tests/SiTefTeste.h"
#include "printing/ImpressoraTexto.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::TEF;

namespace {

// Carries the reversal from whatever state the database holds to its end and returns the payment
// state as a number in text. One connection serves the sale store, the document sequence and the
// receipts, while registro records the progress that a later run reads back. Work goes from the
// request to the library's response, then to the printed copies and the finalisation. Failures
// leave as exceptions, which main turns into the "ERRO" line.
QString Executar(const QStringList& args) {
    const QString venda = QStringLiteral("V1"), pagamento = QStringLiteral("PG-1");
    const int terminal = Vendas::Teste::Terminal, operador = Vendas::Teste::Operador;
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = args[1];
    parametros.Senha = QString::fromLocal8Bit(qgetenv("KESTRO_TESTE_SENHA_BANCO"));
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();
    auto servico = std::make_shared<Vendas::TServicoVendas>(std::make_shared<Vendas::TArmazenamentoVendaFireDAC>(
        conexao, Vendas::TValidarNovaVenda{}, nullptr, Vendas::Teste::CadeiaProjecao(true), nullptr));
    const TConfiguracaoSessaoSiTef config = TEF::Teste::ConfiguracaoTeste(args[2], args[3]);
    auto impressora = std::make_shared<Impressao::TKacPosPrinter>();
    impressora->SetModelo(Impressao::ppEscPosEpson);
    impressora->SetPorta(args[4]);
    impressora->ControlePorta = true;
    Impressao::TImpressoraSiTefKac texto(impressora, true);

    // The run, as the central module drives it.
    const auto registro = std::make_shared<TRegistroCancelamentoSiTef>(servico);
    // The payment state tells a first run from a resumed one. An approved payment has no reversal
    // open, so one is requested; in any other state the request left by an earlier run is loaded.
    // The same command line therefore serves both.
    TSolicitacaoCancelamentoSiTef s =
        Pagamentos::TResultadoProcessamentoPagamento::DeVenda(servico->Recuperar(venda), pagamento).Pagamento.Estado ==
                Vendas::TEstadoPagamento::epAprovado
            ? registro->Solicitar(venda, pagamento, operador, QStringLiteral("Cliente desistiu"))
            : registro->Carregar(venda, pagamento);
    TOperacoesRetomadaEstornoSiTef retomada;
    retomada.AnunciarConcluido = [] {};
    // The settings are already loaded at this point, so the request's order is only checked
    // against them.
    retomada.ConfigurarSessao = [&](const TSolicitacaoCancelamentoSiTef& x) {
        config.ConferirRota(x.Autorizacao.Pedido);
    };
    retomada.RecuperarLocal = [&](const TSolicitacaoCancelamentoSiTef& x, TRespostaEstornoSiTef& r) {
        return RecuperarEstornoLocalSiTef(x, config, r);
    };
    retomada.RegistrarResposta = [&](const TRespostaEstornoSiTef& r) { (void)registro->RegistrarResposta(r); };
    retomada.Recarregar = [&] { return registro->Carregar(venda, pagamento); };
    // Text still held in the printer's buffer counts as pending.
    retomada.ImpressoraPendente = [&] { return !impressora->Buffer().isEmpty(); };
    if (RetomarEstornoSiTef(s, retomada)) {
        // The session is opened only when there is work left. The adapters below receive it as a
        // raw pointer, so it must live until the end of this block.
        const std::unique_ptr<TSiTefComercial> sessao = TEF::Teste::SessaoTeste(config);
        const TRespostaEstornoSiTef resposta = ObterRespostaEstornoSiTef(s, [&] {
            TDadosPedidoSiTef novo = s.Autorizacao.Pedido.SemVinculoDeRota();
            // A document already recorded in the request is used again; a new number is taken from
            // the sequence only when there is none. A run killed after Preparar thus resumes under
            // the same document.
            novo.Documento = s.DocumentoEstorno.isEmpty() ? ProximoDocumentoSiTef(conexao.get()) : s.DocumentoEstorno;
            // The document and fiscal date are recorded before Executar reaches the library, so
            // that a kill during the call leaves them for the next run to find.
            const TDadosPedidoSiTef preparado = PrepararPedidoSiTefReservado(*sessao, novo, config);
            (void)registro->Preparar(venda, pagamento, preparado.Documento, preparado.DataFiscal);
            TAutorizarCancelamentoSiTef autorizar(registro, std::make_shared<TEstornarSiTefKac>(sessao.get(), config));
            TRespostaEstornoSiTef r;
            // Without a response nothing may be printed or finalised. The exception skips both and
            // ends the run with "ERRO Estorno aguarda conciliacao".
            if (!autorizar.Executar(venda, pagamento, r))
                throw EConciliacaoSiTef(QStringLiteral("Estorno aguarda conciliacao"));
            return r;
        });
        const auto comprovantes = std::make_shared<TComprovantesEstornoSiTefFireDAC>(conexao);
        TOperacoesViasEstornoSiTef vias;
        vias.Preparar = [&] { (void)comprovantes->Preparar(venda, pagamento, terminal, QString()); };
        vias.Imprimir = [&](int via) {
            // Each attempt to print a copy gets its own identifier, and only vsConfirmada counts
            // as printed; any other outcome reports false.
            return comprovantes->Imprimir({venda, pagamento, NovoIdentificador(), terminal, via, operador, false},
                                          &texto) == TSituacaoViaSiTef::vsConfirmada;
        };
        vias.Finalizar = [&] {
            return TFinalizarCancelamentoSiTef(registro, comprovantes,
                                               std::make_shared<TFinalizarEstornoSiTefKac>(sessao.get(), config))
                .Executar(venda, pagamento);
        };
        ConcluirViasEstornoSiTef(resposta, vias);
    }
    // The sale is read again instead of trusting s, so the result shows what was recorded, also
    // when the block above was skipped.
    const Vendas::TEstadoPagamento estado =
        Pagamentos::TResultadoProcessamentoPagamento::DeVenda(servico->Recuperar(venda), pagamento).Pagamento.Estado;
    return QString::number(static_cast<int>(estado));
}

} // namespace

// A wrong number of arguments exits with 2 and prints nothing. A failed reversal still exits with
// 0, so the caller must tell the outcomes apart by the "RESULTADO" or "ERRO" prefix.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Five counts the program name plus the four arguments, which Executar then indexes from 1 to
    // 4 without checking.
    if (args.size() != 5) return 2;
    try {
        const QString estado = Executar(args);
        std::printf("RESULTADO %s\n", estado.toUtf8().constData());
    } catch (const std::exception& e) {
        std::printf("ERRO %s\n", Kestro::MensagemExcecao(e).toUtf8().constData());
    }
    std::fflush(stdout);
    return 0;
}
