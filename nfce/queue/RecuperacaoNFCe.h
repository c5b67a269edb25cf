#pragma once
// Recovery policies of the NFC-e processing: operator advice per rejection,
// classes of transport failure, the states whose recovery rules are known,
// the routing after an answer, the confirmation of a not-found answer, the
// comparison of XML without its signature and the retry backoff.
//
// Plain functions of their arguments; any thread; they never raise.
#include <QString>

#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal {

// The larger of the interval and the floor for the number of queries of the
// last hour: 0 → 0, 1 → 60, 2 → 120, 3 → 240, 4 → 480, 5 or more → 900.
[[nodiscard]] int EsperaMinimaReconsulta(int consultasRecentes, int intervaloSegundos);

// Advice for a rejection code, followed by " Venda e pagamento preservados;
// nao cobre novamente.".
[[nodiscard]] QString OrientacaoRejeicaoNFCe(int cstat);

// 531-538, 564, 601-604: rejections of the totals.
[[nodiscard]] bool RejeicaoDeTotais(int cstat);

// Configuration or certificate faults a retry will not cure: HTTP 400, 401,
// 403, 404, 407 or internal 12005, 12037, 12038, 12044, 12045, 12175.
[[nodiscard]] bool FalhaConfiguracaoComunicacao(int codigoHTTP, int codigoInterno);
// Transient: not a configuration fault, and a time-out, HTTP 408/500/502/
// 503/504 or internal 10050, 10051, 10054, 10060, 10061, 11001, 12002,
// 12007, 12029, 12030.
[[nodiscard]] bool FalhaComunicacaoTransitoria(int codigoHTTP, int codigoInterno, bool tempoEsgotado);

// UFComRegraRecuperacaoNFCe and UFDaChaveNFCe: nfce/emission/DocumentosFiscais.h.

// The text without its first signature block ("<Signature " or
// "<Signature>" through the next "</Signature>"); empty when there is no
// complete block.
[[nodiscard]] QString RemoverAssinaturaXML(const QString& xml);
// A has a signature block, A differs from B, and both are equal once their
// signature blocks are removed.
[[nodiscard]] bool MesmoXMLSemAssinatura(const QString& a, const QString& b);

// The not-found answer belongs to this very key, environment and state.
[[nodiscard]] bool ConfirmarConsulta217(const TDocumentoFiscal& documento, const TRetornoFiscal& retorno);
// What a query answer allows: 0 nothing, 1 authorisation proven, 2 may be
// sent again (297 or 656 rejection proved not received), 3 may be re-signed
// (expired certificate proved not received).
[[nodiscard]] int ClassificarConsultaRegularizacao(const TDocumentoFiscal& documento, const TRetornoFiscal& retorno,
                                                   bool certificadoVencido);

struct TContextoRecuperacaoNFCe {
    QString UF;
    QString Acao;
    TDocumentoFiscal Documento;
    TRetornoFiscal Retorno;
    bool HistoricoVerificado = false;  // the store offers the duplicity history
    bool DuplicidadeConhecida = false; // and it shows a duplicity for the document
};

// A query of a normal document whose send is open (TRANSMITINDO or
// DESCONHECIDO, not a local certificate failure, never printed offline)
// answered with the conclusive "not found" of its key: the send never
// reached the authority.
[[nodiscard]] bool EnvioNaoRecebido(const TContextoRecuperacaoNFCe& contexto);
// Routes such a query to the offline contingency where the state's recovery
// rules are known, the duplicity history was verified and shows none.
[[nodiscard]] TEncaminhamentoFiscal DecidirContingenciaNFCe(const TContextoRecuperacaoNFCe& contexto);
[[nodiscard]] TEncaminhamentoFiscal DecidirEncaminhamentoFiscal(const TContextoRecuperacaoNFCe& contexto);

} // namespace Kestro::PDV::Fiscal
