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
#include "testsupport/fiscal/BancoFiscalTeste.h"

namespace Kestro::PDV::Fiscal::Teste {

using Kestro::Teste::TBancoFiscalTeste;
using Kestro::Teste::TVendaFiscalTeste;

// One answer of the scripted authority.
struct TResposta {
    TTipoRetornoFiscal Tipo = rfAutorizado;
    int CStat = 100;
    bool FalhaComunicacao = false;
    int CodigoInterno = 0;
    bool FalhaPreparacao = false; // the call raises EPreparacaoNFCe
};

inline TResposta Autorizada() { return {}; }
inline TResposta TempoEsgotado() { return {rfDesconhecido, 0, true, 12002}; }
inline TResposta Status(TTipoRetornoFiscal tipo, int cstat) { return {tipo, cstat}; }
inline TResposta NaoLocalizada() { return {rfNaoLocalizado, 217}; }

// A gateway whose answers come from a script: keys of the given state, an
// XML shaped like a signed NFC-e, answers echoing the document's identity.
class TGatewayRoteiro final : public IGatewayNFCe {
public:
    int CodigoUF = 35;
    std::deque<TResposta> Respostas;
    QStringList Chamadas; // "ENVIAR" / "CONSULTAR" in call order
    int Preparacoes = 0;

    TXMLPreparadoFiscal Preparar(const TDocumentoFiscal& d) override {
        ++Preparacoes;
        const QString chave =
            NFe::GerarChaveAcesso(CodigoUF, d.CNPJ, d.Serie, d.Emissao, d.Numero, d.TipoEmissao, d.CNF, 65);
        return {chave, QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" "
                                      "versao=\"4.00\"><ide><nNF>%2</nNF></ide></infNFe><Signature "
                                      "xmlns=\"http://www.w3.org/2000/09/xmldsig#\">A</Signature></NFe>")
                           .arg(chave)
                           .arg(d.Numero)};
    }
    void ValidarPreparado(const TDocumentoFiscal& d) override {
        if (d.XMLPreparado.isEmpty())
            throw EPreparacaoNFCe(QStringLiteral("Validacao do XML da NFC-e: vazio"));
    }
    TRetornoFiscal Transmitir(const TDocumentoFiscal& d) override { return Responder(d, AcaoEnviar); }
    TRetornoFiscal Consultar(const TDocumentoFiscal& d) override { return Responder(d, AcaoConsultar); }

private:
    TRetornoFiscal Responder(const TDocumentoFiscal& d, const QString& acao) {
        Chamadas << acao;
        if (Respostas.empty())
            throw EDocumentoFiscal(QStringLiteral("roteiro sem resposta"));
        const TResposta a = Respostas.front();
        Respostas.pop_front();
        if (a.FalhaPreparacao)
            throw EPreparacaoNFCe(QStringLiteral("Validacao do XML da NFC-e: schema"));
        TRetornoFiscal r;
        r.Tipo = a.Tipo;
        r.CStat = a.CStat;
        r.Chave = d.Chave;
        r.FalhaComunicacao = a.FalhaComunicacao;
        r.CodigoInterno = a.CodigoInterno;
        r.Mensagem = a.FalhaComunicacao ? QStringLiteral("EKacDFeExceptionTimeOut: Connection Time Out")
                                        : QStringLiteral("Resposta %1").arg(a.CStat);
        if (!a.FalhaComunicacao)
            r.XML = QStringLiteral("<retorno><cStat>%1</cStat></retorno>").arg(a.CStat);
        if (a.Tipo == rfAutorizado) {
            r.Protocolo = QStringLiteral("135260000000001");
            r.RecebidoEm = QDateTime::currentDateTime();
            r.XML = QStringLiteral("<nfeProc>") + d.XMLPreparado + QStringLiteral("<protNFe/></nfeProc>");
        }
        if (a.Tipo == rfNaoLocalizado)
            r.IdentidadeConsulta = {d.Chave, QString::number(d.Ambiente), d.Chave.left(2), QStringLiteral("217")};
        return r;
    }
};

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
QString Falha(F&& chamada) {
    try {
        chamada();
    } catch (const Exception& e) {
        return e.Mensagem();
    }
    return {};
}

} // namespace Kestro::PDV::Fiscal::Teste
