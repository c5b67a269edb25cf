/*
 * Builds the starting point of the reversal tests: a sale whose card payment is authorized,
 * printed and confirmed, with no reversal yet. Over it stand a reversal register and a receipt
 * store that use the same database. Iniciada takes a request up to the moment before the library
 * call, Resposta makes the matching answer, and ImprimirEstorno prints the copies once that answer
 * is registered and the copies are prepared. Clock and ids are fixed, so runs are repeatable.
 */
#pragma once
// An approved SiTef payment of the sale fixture (authorized, both copies
// printed, confirmed) and the reversal's register and receipt store over it.
#include "payments/tef/ComprovantesEstornoSiTef.h"
#include "payments/tef/EstornoSiTef.h"
#include "payments/tef/tests/SiTefTeste.h"

namespace Kestro::PDV::TEF::Teste {

inline const QString PG = QStringLiteral("PG-1");
inline const QString Motivo = QStringLiteral("Cliente desistiu");
// Also the register's clock. A fixed moment lets a repeated Preparar compare equal to the first.
inline const QDateTime Agora(QDate(2026, 3, 21), QTime(9, 0, 0));

class EstornoSiTef : public FixtureSiTef {
protected:
    void SetUp() override {
        FixtureSiTef::SetUp();
        // An approved payment: authorized, both copies printed, confirmed.
        (void)Autorizar(PedidoTeste(Config));
        (void)Imprimir(PG, ViaClienteSiTef);
        (void)Imprimir(PG, ViaLojaSiTef);
        QString token;
        EXPECT_TRUE(Registro->IniciarConfirmacao(Venda, PG, token));
        // Loaded after IniciarConfirmacao, so that the proof is built from the reserved
        // authorization.
        const TDadosAutorizacaoSiTef reservada = Registro->Carregar(Venda, PG);
        (void)Registro->Confirmar(
            Venda, PG,
            ComprovacaoFinalizada(reservada, {true, Agora, QStringLiteral(R"({"origem":"TESTE"})")},
                                  Comprovantes->EvidenciaImpressao(Venda, PG, Vendas::Teste::Terminal)));
        // Taken after the confirmation and before any request, as the text that a reversal must
        // leave intact.
        Original = Pagamento(PG).DadosRecuperacao;
        Estornos = NovoRegistro();
        EstornoComprovantes = std::make_shared<TComprovantesEstornoSiTefFireDAC>(FLoja.Conexao);
    }

    // The id function keeps a pointer to the fixture and draws on its counter, so registers made
    // here must not outlive the test. With FIds at 1, the id ends in 000000000001.
    std::shared_ptr<TRegistroCancelamentoSiTef> NovoRegistro() {
        return std::make_shared<TRegistroCancelamentoSiTef>(
            Servico(), [] { return Agora; },
            [this] { return QStringLiteral("00000000-0000-0000-0001-%1").arg(++FIds, 12, 10, QLatin1Char('0')); });
    }

    // Requested, numbered and started, as a run leaves it right before the library.
    TSolicitacaoCancelamentoSiTef Iniciada() {
        (void)Estornos->Solicitar(Venda, PG, 7, Motivo);
        (void)Estornos->Preparar(Venda, PG, QStringLiteral("200000000001"), Agora);
        TSolicitacaoCancelamentoSiTef s;
        // An ASSERT would not compile here, because it returns without a value.
        EXPECT_TRUE(Estornos->Iniciar(Venda, PG, s));
        return s;
    }

    // The library's answer of a started request.
    static TRespostaEstornoSiTef Resposta(const TSolicitacaoCancelamentoSiTef& s) {
        TRespostaEstornoSiTef r;
        // The whole request goes in, token included; RegistrarResposta refuses an answer with
        // another token.
        r.Solicitacao = s;
        r.NSU = QStringLiteral("000900");
        r.Rede = s.Autorizacao.Rede;
        r.CodigoAutorizacao = QStringLiteral("EST777");
        r.RespostaOriginal = QStringLiteral(R"({"origem":"KAC_SITEF_ESTORNO","documento":"200000000001"})");
        r.ComprovanteCliente = QStringLiteral("ESTORNO VIA CLIENTE");
        r.ComprovanteLoja = QStringLiteral("ESTORNO VIA LOJA");
        r.Valor = s.Autorizacao.Valor;
        r.DataHost = Agora;
        r.PrecisaConfirmacao = true;
        return r;
    }

    // Each call is a new attempt with its own id, reprints included. The 0002 group keeps these
    // ids apart from the register's.
    TSituacaoViaSiTef ImprimirEstorno(int via, bool reimpressao = false) {
        TPedidoImpressaoSiTef p{Venda,
                                PG,
                                QStringLiteral("00000000-0000-0000-0002-%1").arg(++FIds, 12, 10, QLatin1Char('0')),
                                Vendas::Teste::Terminal,
                                via,
                                7,
                                reimpressao};
        return EstornoComprovantes->Imprimir(p, Impressora.Texto.get());
    }

    QString Original;
    std::shared_ptr<TRegistroCancelamentoSiTef> Estornos;
    std::shared_ptr<TComprovantesEstornoSiTefFireDAC> EstornoComprovantes;
    int FIds = 0;
};

} // namespace Kestro::PDV::TEF::Teste
