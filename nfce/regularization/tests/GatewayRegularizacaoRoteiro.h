/*
 * Stands in for the tax authority by answering from queues that a test fills beforehand. A query,
 * voiding or event call first writes its name to a shared list, then takes the next entry from its
 * queue and builds a reply from that entry and the request. An empty queue raises an exception, so
 * a call the test did not expect cannot pass unnoticed. The preparation methods return small fixed
 * XML made from the request's keys, and the validation methods check just enough of it to catch a
 * missing or mismatched envelope.
 */
#pragma once
// A gateway that plays the tax authority's answers from a script for the
// query of the original, the voiding and the substitution event, and counts
// what reached it. Answers echo the request's identity as the authority does.
#include <QDateTime>
#include <QStringList>
#include <deque>

#include "nfce/emission/CancelamentoSubstituicao.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/emission/InutilizacaoNFCe.h"

namespace Kestro::PDV::Fiscal::Teste {

struct TConsultaRoteiro {
    TConsultaRoteiro(TTipoRetornoFiscal tipo = rfNaoLocalizado, int cstat = 217, QString chave = {}, int http = 0)
        : Tipo(tipo), CStat(cstat), Chave(std::move(chave)), CodigoHTTP(http) {}
    TTipoRetornoFiscal Tipo;
    int CStat;
    QString Chave; // empty: the document's
    int CodigoHTTP;
    // Not a constructor argument: a test sets it on the entry. The reply then carries no XML, as
    // when nothing came back.
    bool FalhaComunicacao = false;
};

struct TInutilizacaoRoteiro {
    TInutilizacaoRoteiro(TTipoRetornoInutilizacao tipo = riHomologado, int cstat = 102,
                         QString protocolo = QStringLiteral("142260000000123"), bool falhaPreparacao = false)
        : Tipo(tipo), CStat(cstat), Protocolo(std::move(protocolo)), FalhaPreparacao(falhaPreparacao) {}
    TTipoRetornoInutilizacao Tipo;
    int CStat;
    QString Protocolo;
    bool FalhaPreparacao; // the send raises EPreparacaoNFCe
};

struct TEventoRoteiro {
    TEventoRoteiro(TTipoRetornoCancelamento tipo = rcConfirmado, int cstat = 135, bool falhaPreparacao = false)
        : Tipo(tipo), CStat(cstat), FalhaPreparacao(falhaPreparacao) {}
    TTipoRetornoCancelamento Tipo;
    int CStat;
    bool FalhaPreparacao;
};

class TGatewayRegularizacaoRoteiro final : public IGatewayNFCe,
                                           public IGatewayInutilizacaoNFCe,
                                           public IPrepararInutilizacaoNFCe,
                                           public IGatewayCancelamentoSubstituicao,
                                           public IPrepararCancelamentoSubstituicao {
public:
    std::deque<TConsultaRoteiro> Consultas;
    std::deque<TInutilizacaoRoteiro> Inutilizacoes;
    // One queue for both calls, consumed in order: an unknown answer followed by a confirmation
    // serves a transmission and then the query that settles it.
    std::deque<TEventoRoteiro> Eventos;     // transmissions and queries of the event
    QStringList Chamadas;                   // "CONSULTAR", "INUTILIZAR", "CANCELAR", "CONSULTAR_EVENTO"
    QStringList JustificativasInutilizacao; // as they reached the voiding

    TXMLPreparadoFiscal Preparar(const TDocumentoFiscal&) override { return {}; }
    void ValidarPreparado(const TDocumentoFiscal&) override {}
    TRetornoFiscal Transmitir(const TDocumentoFiscal&) override {
        // Sending a note is not part of these steps, so one that tries fails here.
        throw EPreparacaoNFCe(QStringLiteral("nao usado"));
    }
    TRetornoFiscal Consultar(const TDocumentoFiscal& d) override {
        // Logged before the script is read, so the call shows in the list even when no answer is
        // left.
        Chamadas << QStringLiteral("CONSULTAR");
        const TConsultaRoteiro c = Proximo(Consultas);
        TRetornoFiscal r;
        r.Tipo = c.Tipo;
        r.CStat = c.CStat;
        r.Chave = c.Chave.isEmpty() ? d.Chave : c.Chave;
        r.CodigoHTTP = c.CodigoHTTP;
        r.FalhaComunicacao = c.FalhaComunicacao;
        r.Mensagem = QStringLiteral("Consulta %1").arg(c.CStat);
        if (!c.FalhaComunicacao)
            r.XML = QStringLiteral("<retConsSitNFe><cStat>%1</cStat></retConsSitNFe>").arg(c.CStat);
        // Only an authorised answer gets a protocol and a receipt time; the other types leave both
        // unset.
        if (c.Tipo == rfAutorizado) {
            r.Protocolo = QStringLiteral("142260000000001");
            r.RecebidoEm = QDateTime::currentDateTime();
        }
        return r;
    }

    QString PrepararInutilizacao(const TPedidoInutilizacaoNFCe& p) override {
        return QStringLiteral("<inutNFe><infInut Id=\"ID%1\"/></inutNFe>").arg(p.ChaveOriginal);
    }
    void ValidarInutilizacao(const TPedidoInutilizacaoNFCe& p) override {
        if (p.XMLPreparado.isEmpty())
            throw EPreparacaoNFCe(QStringLiteral("Pedido nao possui XML preparado para envio ou recuperacao"));
    }
    TRetornoInutilizacaoNFCe TransmitirInutilizacao(const TPedidoInutilizacaoNFCe& p) override {
        Chamadas << QStringLiteral("INUTILIZAR");
        // Kept before a scripted failure can throw, so the text of a failed send is recorded too.
        JustificativasInutilizacao << p.Justificativa;
        const TInutilizacaoRoteiro a = Proximo(Inutilizacoes);
        if (a.FalhaPreparacao)
            throw EPreparacaoNFCe(QStringLiteral("Pedido sem assinatura"));
        TRetornoInutilizacaoNFCe r;
        r.Tipo = a.Tipo;
        r.CStat = a.CStat;
        r.Mensagem = QStringLiteral("Inutilizacao %1").arg(a.CStat);
        // Unknown with code 0 plays an answer that never arrived: type, code and message are set,
        // but no XML, identity or protocol.
        if (a.Tipo == riDesconhecido && a.CStat == 0)
            return r;
        r.XML = QStringLiteral("<retInutNFe><cStat>%1</cStat></retInutNFe>").arg(a.CStat);
        r.CNPJ = p.CNPJ;
        r.UF = p.UF;
        r.Ambiente = p.Ambiente;
        r.Ano = p.Ano;
        r.Modelo = 65;
        r.Serie = p.Serie;
        // The request voids a single number, so the range begins and ends with it.
        r.NumeroInicial = r.NumeroFinal = p.Numero;
        // Copied from the script whatever the type, so a test can pair an approval with a
        // malformed protocol.
        r.Protocolo = a.Protocolo;
        r.RecebidoEm = QDateTime::currentDateTime();
        return r;
    }

    QString PrepararCancelamento(const TDadosCancelamentoSubstituicao& d) override {
        // Both keys go into the text because ValidarCancelamento looks for the substitute's key
        // there; a request whose reference changed after preparation is then refused.
        return QStringLiteral("<envEvento><chNFe>%1</chNFe><chNFeRef>%2</chNFeRef></envEvento>")
            .arg(d.ChaveOriginal, d.ChaveSubstituta);
    }
    void ValidarCancelamento(const TDadosCancelamentoSubstituicao& d) override {
        if (!d.XMLPreparado.contains(d.ChaveSubstituta))
            throw EPreparacaoNFCe(QStringLiteral("XML preparado diverge da solicitacao persistida"));
    }
    TRetornoCancelamentoSubstituicao TransmitirCancelamento(const TDadosCancelamentoSubstituicao& d) override {
        Chamadas << QStringLiteral("CANCELAR");
        return Evento(d);
    }
    TRetornoCancelamentoSubstituicao ConsultarCancelamento(const TDadosCancelamentoSubstituicao& d) override {
        Chamadas << QStringLiteral("CONSULTAR_EVENTO");
        return Evento(d);
    }

    int Contar(const QString& chamada) const { return int(Chamadas.count(chamada)); }

private:
    template <typename T>
    static T Proximo(std::deque<T>& fila) {
        if (fila.empty())
            throw EDocumentoFiscal(QStringLiteral("roteiro sem resposta"));
        // Copied before the pop, which destroys the element that front() refers to.
        T a = fila.front();
        fila.pop_front();
        return a;
    }
    TRetornoCancelamentoSubstituicao Evento(const TDadosCancelamentoSubstituicao& d) {
        const TEventoRoteiro a = Proximo(Eventos);
        // The entry has already been taken and the call logged, so a failed send uses up one
        // answer and still appears in Chamadas.
        if (a.FalhaPreparacao)
            throw EPreparacaoNFCe(QStringLiteral("Evento preparado sem assinatura"));
        TRetornoCancelamentoSubstituicao r;
        r.Tipo = a.Tipo;
        r.CStat = a.CStat;
        r.Mensagem = QStringLiteral("Evento %1").arg(a.CStat);
        r.XML = QStringLiteral("<retEnvEvento><cStat>%1</cStat></retEnvEvento>").arg(a.CStat);
        // The identity comes from the request, so scripted answers always match it; a test that
        // needs a mismatch has to build the reply itself.
        r.Chave = d.ChaveOriginal;
        r.Ambiente = d.Ambiente;
        r.TipoEvento = TipoEventoCancelamentoSubstituicao;
        r.Sequencia = d.Sequencia;
        // An unknown or rejected event has no protocol or registration time, the two things a
        // confirmation must prove when the attempt is concluded.
        if (a.Tipo == rcConfirmado) {
            r.Protocolo = QStringLiteral("142260000000777");
            r.RegistradoEm = QDateTime::currentDateTime();
        }
        return r;
    }
};

} // namespace Kestro::PDV::Fiscal::Teste
