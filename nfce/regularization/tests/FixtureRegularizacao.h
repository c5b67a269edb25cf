/*
 * Gives each regularisation test its own database and collaborators, and short helpers that read
 * the stored state back as text. SetUp builds them in order of dependence: the database, the
 * seeding helper over its parameters, a connection from that helper and the store on that
 * connection. The step under test is handed the same connection as the store, while scenarios and
 * text queries go through the helper.
 */
#pragma once
// A fresh migrated database, the fiscal store on its own connection and the
// scripted authority of the regularisation steps.
#include <gtest/gtest.h>

#include <memory>

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/regularization/tests/GatewayRegularizacaoRoteiro.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/CenarioSubstituicao.h"

namespace Kestro::PDV::Fiscal::Teste {

using Kestro::Teste::MontarCenarioSubstituicao;
using Kestro::Teste::TCenarioSubstituicao;
using Kestro::Teste::TDesfechoOriginal;

class FixtureRegularizacao : public ::testing::Test {
protected:
    void SetUp() override {
        FBanco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        FDados = std::make_unique<Kestro::Teste::TBancoFiscalTeste>(FBanco.Parametros());
        FConexao = FDados->NovaConexao();
        FFiscal = std::make_shared<TArmazenamentoFiscalFireDAC>(FConexao);
        FGateway = std::make_shared<TGatewayRegularizacaoRoteiro>();
        FDados->SemearNumeracao(0);
    }

    TCenarioSubstituicao Cenario(int codigoUF, TDesfechoOriginal desfecho) {
        return MontarCenarioSubstituicao(*FDados, *FFiscal, codigoUF, desfecho);
    }
    QString Texto(const QString& sql, BancoDados::TListaParametros parametros = {}) {
        return FDados->Valor(sql, parametros).ComoTexto().trimmed();
    }
    QString EstadoDocumento(const QString& id) {
        return Texto(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO where ID = :D"), {{"D", id}});
    }
    QString Pendencia(const TCenarioSubstituicao& c) {
        // Without coalesce a null error would make the whole concatenation null. With no error
        // only the state is left after trimming, as in "CONCLUIDA".
        return Texto(QStringLiteral("select ESTADO || ' ' || coalesce(ULTIMO_ERRO, '') from TB_PDV_FISCAL_PENDENCIA "
                                    "where ID = :P"),
                     {{"P", c.Venda.Pendencia}});
    }
    TDocumentoFiscal Substituta(const TCenarioSubstituicao& c) { return FFiscal->CarregarDocumento(c.Substituta); }

    // Declared first, so it is destroyed last, after the helper, connection and store that use it.
    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<Kestro::Teste::TBancoFiscalTeste> FDados;
    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::shared_ptr<TArmazenamentoFiscalFireDAC> FFiscal;
    std::shared_ptr<TGatewayRegularizacaoRoteiro> FGateway;
};

using Kestro::Teste::MensagemDaFalha;

} // namespace Kestro::PDV::Fiscal::Teste
