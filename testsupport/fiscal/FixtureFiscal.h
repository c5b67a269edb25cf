#pragma once
// A fresh migrated database per test, the fiscal store over its own
// connection, and a scripted gateway that plays the tax authority's answers.
#include <gtest/gtest.h>

#include <QDateTime>
#include <deque>
#include <memory>

#include "nfce/document/ChaveAcesso.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/ProcessarNFCe.h"
#include "testsupport/fiscal/GatewayRoteiro.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"

namespace Kestro::PDV::Fiscal::Teste {

using Kestro::Teste::TBancoFiscalTeste;
using Kestro::Teste::TVendaFiscalTeste;

class FixtureFiscal : public ::testing::Test {
protected:
    void SetUp() override {
        FBanco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        FDados = std::make_unique<TBancoFiscalTeste>(FBanco.Parametros());
        FConexao = FDados->NovaConexao();
        FArmazenamento = std::make_shared<TArmazenamentoFiscalFireDAC>(FConexao);
        FDados->SemearNumeracao(0);
    }

    // A request of the worker for the sale's queue row, as the emission of a
    // sale builds it (re-query interval 30 s).
    TPedidoProcessamentoNFCe Pedido(const TVendaFiscalTeste& v, int tipoEmissao = 1) const {
        TPedidoProcessamentoNFCe p;
        p.IDPendencia = v.Pendencia;
        p.Trabalhador = QStringLiteral("FILA-TESTE");
        p.UF = QStringLiteral("SP");
        p.NovoDocumento = Kestro::Teste::NovoDocumentoTeste(1, tipoEmissao);
        p.IntervaloReconsulta = 30;
        return p;
    }

    // A concluded sale whose queue row was created and fell due `segundos` ago.
    TVendaFiscalTeste Linha(int segundos, const Kestro::Teste::TOpcoesVendaFiscal& opcoes = {}) {
        const TVendaFiscalTeste v = FDados->VendaConcluida(opcoes);
        FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set CRIADA_EM = dateadd(cast(:S as integer) second "
                                   "to current_timestamp), PROXIMA_EXECUCAO = dateadd(cast(:S as integer) second to "
                                   "current_timestamp) where ID = :P"),
                    {{"S", -segundos}, {"P", v.Pendencia}});
        return v;
    }

    // Leases the row for a worker (the row must be due).
    TReservaFiscal Reservar(const TVendaFiscalTeste& v, const QString& trabalhador = QStringLiteral("FILA-TESTE")) {
        TReservaFiscal r;
        EXPECT_TRUE(FArmazenamento->TentarReservar(v.Pendencia, trabalhador, 300, r));
        return r;
    }

    // A sale whose document is prepared under a fresh lease.
    struct TPreparado {
        TVendaFiscalTeste Venda;
        TReservaFiscal Reserva;
        TDocumentoFiscal Documento;
    };
    TPreparado Preparado(TGatewayRoteiro& gateway, int tipoEmissao = 1) {
        TPreparado p;
        p.Venda = FDados->VendaConcluida();
        p.Reserva = Reservar(p.Venda);
        TDocumentoFiscal d =
            FArmazenamento->ObterOuCriarDocumento(p.Reserva, Kestro::Teste::NovoDocumentoTeste(1, tipoEmissao));
        const TXMLPreparadoFiscal x = gateway.Preparar(d);
        FArmazenamento->GravarXMLPreparado(p.Reserva, d.ID, x.Chave, x.XML);
        p.Documento = FArmazenamento->CarregarDocumento(d.ID);
        return p;
    }

    // A sale whose send was rejected with `cstat`, its row left in intervention.
    TPreparado RejeitadaEmIntervencao(TGatewayRoteiro& gateway, int cstat = 297) {
        TPreparado p = Preparado(gateway);
        const QString t = NovoIdentificadorFiscal();
        EXPECT_TRUE(FArmazenamento->IniciarTentativa(p.Reserva, p.Documento.ID, t, AcaoEnviar));
        TRetornoFiscal r;
        r.Tipo = rfRejeitado;
        r.CStat = cstat;
        r.Chave = p.Documento.Chave;
        FArmazenamento->ConcluirTentativa(p.Reserva, t, r);
        FArmazenamento->Liberar(p.Reserva, QStringLiteral("rejeitada"), 0, true, false);
        return p;
    }

    QString EstadoDocumento(const QString& id) {
        return FDados->Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO where ID = :D"), {{"D", id}})
            .ComoTexto();
    }
    QString EstadoPendencia(const QString& id) {
        return FDados->Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA where ID = :P"), {{"P", id}})
            .ComoTexto();
    }

    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<TBancoFiscalTeste> FDados;
    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::shared_ptr<TArmazenamentoFiscalFireDAC> FArmazenamento;
};

// The message of the exception the call raises (empty when none).
template <typename F>
QString Falha(F&& chamada) { return Kestro::Teste::MensagemDaFalha(std::forward<F>(chamada)); }

} // namespace Kestro::PDV::Fiscal::Teste
