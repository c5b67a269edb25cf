#pragma once
// The request that describes one correction of a rejected NFC-e (from the
// maintenance screen or the fiscal queue), its result, and the guards that
// decide which rejected documents may be corrected and how. No database, no
// component. Validation, code tests and guards keep no state and run on any
// thread; the context check admits only the interface thread.
#include <QString>

#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/corrections/RevisaoTributariaNFCe.h"

namespace Kestro::PDV::Fiscal::Correcoes {

struct TPedidoCorrecaoTotaisNFCe {
    QString ID;          // GUID without braces; a replay is recognised by the store
    QString IDVenda;     // "LEGADO:" + key for a legacy coupon
    QString IDDocumento;
    QString Motivo;
    QString XMLCorrigido; // empty when the program prepares the correction itself
    int Operador = 0;
    bool Automatico = false;
    bool Legado = false;
    bool ConfirmouDANFEOriginal = false;
    bool RegularizacaoRegime180 = false;
    QString EvidenciaPagamento392;
    // The NCM/CEST proposal the supervisor confirmed; empty CampoClassificacao when none.
    TRevisaoCFOPLegado ClassificacaoConferida;

    static TPedidoCorrecaoTotaisNFCe CriarComercial(const QString& idVenda, const QString& idDocumento, int operador);
    static TPedidoCorrecaoTotaisNFCe CriarLegado(const QString& chave, const QString& idDocumento, int operador);
};

enum class TSituacaoCorrecaoTotaisNFCe { ctOcupada, ctAutorizada, ctCorrigida, ctInconclusiva, ctJaRegistrada };
using enum TSituacaoCorrecaoTotaisNFCe;

struct TResultadoCorrecaoTotaisNFCe {
    TSituacaoCorrecaoTotaisNFCe Situacao = ctOcupada;
    QString Mensagem;
};

inline constexpr int TamanhoMaximoXMLCorrigido = 5242880;

// EArgumentException on the first violation.
void ValidarPedidoCorrecaoTotais(const TPedidoCorrecaoTotaisNFCe& pedido);
// Completion on the dialog: a retry (already started) keeps the reason first given.
void ConfirmarPedidoCorrecao(TPedidoCorrecaoTotaisNFCe& pedido, const QString& motivo, int rejeicao,
                             bool jaIniciado, bool confirmou);
// EDocumentoFiscal unless on the interface thread, with nothing fiscal or
// bancario running and the same operator; returns the operator.
int ValidarContextoCorrecao(const TPedidoCorrecaoTotaisNFCe& pedido, bool threadInterface,
                            bool processamentoEmAndamento, int operadorAtual);

bool RejeicaoCorrigivelPorArquivo(int cStat);
bool CorrecaoOfflinePermitida(int tipoEmissao, int cStat);
bool RejeicaoDeSomatorio(int cStat);
bool PodeRegularizar180(const TDocumentoFiscal& documento);
bool PodeCorrigir392(const TDocumentoFiscal& documento);

void ExigirRejeicaoCorrigivel(int cStat);
void ExigirRejeicaoDeSomatorio(const QString& estado, int tipoEmissao, int cStat);
void ExigirRejeicaoDeSomatorioRegistrada(int cStat); // EInvalidOpException
void ExigirNFCeOfflineLegadaRejeitada(bool cupomSelecionado, const QString& dfeNFCeOffline,
                                      const QString& situacao, bool temProtocolo);

// The reason; with a corrected XML, its SHA-256 appended for the journal.
QString DescreverPedidoCorrecao(const TPedidoCorrecaoTotaisNFCe& pedido);

} // namespace Kestro::PDV::Fiscal::Correcoes
