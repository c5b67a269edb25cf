#pragma once
// The sale, day and status routes of the local web service: what the
// composition hands the host for each. The host checks the token, marks the
// terminal as driven by the integration, calls the action on the connection
// thread with the request and the main-thread hand-off, and answers what it
// returns; an exception of the action becomes a 500 status message with its
// text (503 when the hand-off refused or was released). An action left empty
// answers 501 with "<rota> indisponivel nesta versao" and marks nothing.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "webservice/PassagemThreadPrincipal.h"
#include "webservice/RespostasIntegracao.h"

namespace Kestro::PDV::IntegracaoWS {

struct TRequisicaoHTTP {
    QByteArray Corpo;
    QString TipoConteudo;   // as sent
    QStringList Parametros; // the path's variable segments, in order, decoded
};

using TAcaoHTTP = std::function<TRespostaHTTP(const TRequisicaoHTTP&, TPassagemThreadPrincipal&)>;

struct TRotasVendaHTTP {
    TAcaoHTTP RegistrarVenda;     // POST "/api/venda"
    TAcaoHTTP GetVendaPorID;      // GET "/api/venda/{IdPreVenda}"
    TAcaoHTTP GetVendaPorPeriodo; // GET "/api/venda/{DataInicial}/{DataFinal}" (ddmmyyyy)
    TAcaoHTTP CancelarVenda;      // POST "/api/venda/cancelar/{numeroecf}/{numeroccf}"
    TAcaoHTTP CancelarVendaId;    // POST "/api/venda/cancelar/{AIdIntegracao}"
    TAcaoHTTP GetXMLCFe;          // GET "/api/xml/{Chave}"
    TAcaoHTTP PDVDiaAbrir;        // POST "/api/pdv/abrirdia"
    TAcaoHTTP PDVDiaFechar;       // POST "/api/pdv/fechardia"
    TAcaoHTTP GetStatusPDV;       // GET "/api/pdv/status"
};

} // namespace Kestro::PDV::IntegracaoWS
