#pragma once
// The decisions and operator texts behind the NFC-e maintenance screen: which
// context actions the selected row allows, how the XML stored with a legacy
// coupon is classified, how a run over marked notes turns each note's failure
// into its own line, and the texts of every fiscal outcome. Nothing here
// touches the database, a component or a window: collaborators arrive as
// closures, so the logic runs without the screen. Main thread; no state
// except the two one-entry caches, which the screen owns.
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/emission/calendar/CalendarioFiscal.h"
#include "nfce/queue/ProcessarNFCe.h"
#include "nfce/corrections/DocumentoHistoricoKac.h"

namespace Kestro::PDV::Fiscal::Manutencao {

// ---- running over marked notes ----

struct TResultadoNotaSelecionada {
    QString Nota;
    QString Mensagem; // empty when there was nothing to say
};

// The note's label may be replaced by the action; its message is the outcome.
using TExecutarNotaSelecionada = std::function<void(int indice, QString& nota, QString& mensagem)>;
using TRotularNotaSelecionada = std::function<QString(int indice)>;

// One result per note, in index order; a Kestro::Exception of a note becomes
// that note's message and the run goes on. Labels default to "Nota selecionada N".
[[nodiscard]] QList<TResultadoNotaSelecionada> ProcessarNotasSelecionadas(int quantidade,
                                                                          const TExecutarNotaSelecionada& executar,
                                                                          const TRotularNotaSelecionada& rotular = {});
// "label<separador>message\r\n" per note.
[[nodiscard]] QString ResumirResultadosConsulta(int quantidade, const TExecutarNotaSelecionada& executar,
                                                const QString& separador, const TRotularNotaSelecionada& rotular = {});
// Notes without a message are counted in `semAcao` (and listed with ": Sem acao adicional." when asked).
[[nodiscard]] QString ResumirResultadosResolucao(int quantidade, const TExecutarNotaSelecionada& executar,
                                                 const TRotularNotaSelecionada& rotular, bool mostrarSemAcao,
                                                 int& semAcao);
// The checkout's fiscal status messages stay quiet during a batch; restored also when `corpo` raises.
[[nodiscard]] QString ExecutarComStatusFiscalOculto(const std::function<bool()>& exibeStatusFiscal,
                                                    const std::function<void(bool)>& definirExibicaoStatusFiscal,
                                                    const std::function<void()>& iniciarEspera,
                                                    const std::function<QString()>& corpo,
                                                    const std::function<void()>& concluirEspera);

// ---- dispatch of a query ----

enum class TConsultaSelecionada { csLote, csMarcadaAusente, csTratada, csLegada, csNenhuma };
using enum TConsultaSelecionada;

// First match: several marked notes; one marked note not located; handled as
// a persisted sale; a selected row (legacy); nothing selected.
[[nodiscard]] TConsultaSelecionada ClassificarConsultaSelecionada(int marcadas,
                                                                  const std::function<bool()>& localizarMarcada,
                                                                  const std::function<bool()>& tratarComoVenda,
                                                                  const std::function<bool()>& linhaSelecionada);
// EInvalidOpException "Cupom nao encontrado no filtro atual." when not located.
[[nodiscard]] QString ProcessarNotaSelecionada(const std::function<bool()>& localizar,
                                               const std::function<QString()>& buscarVenda,
                                               const std::function<QString(const QString& venda)>& processarComercial,
                                               const std::function<QString()>& processarLegado);

// ---- the one-entry caches ----

// The stored XML of the selected legacy coupon.
class TCacheXMLCupomNFCe {
public:
    using TCarregar = std::function<QString(int terminal, const QDateTime& emissao)>;
    void Invalidar();
    [[nodiscard]] QString Ler(int terminal, const QDateTime& emissao, const TCarregar& carregar);

private:
    int FTerminal = 0;
    QDateTime FEmissao;
    QString FXML;
    bool FCarregado = false;
};

// The fiscal calendar of the selected row's terminal.
class TCalendarioPrazoNFCe {
public:
    using TCarregar = std::function<TCalendarioFiscal(int terminal)>;
    void Invalidar() { FTerminal = 0; }
    // Loads only for another terminal; a failure leaves the calendar cleared with the fixed text in Erro.
    void Atualizar(int terminal, const TCarregar& carregar);
    [[nodiscard]] const TCalendarioFiscal& Calendario() const { return FCalendario; }
    [[nodiscard]] const QString& Erro() const { return FErro; }

private:
    int FTerminal = 0;
    TCalendarioFiscal FCalendario;
    QString FErro;
};

// ---- texts ----

[[nodiscard]] QString TextoDiagnosticoSuporte(int numero, int serie, int terminal, const QDateTime& emissao,
                                              const QString& chave, const QString& protocolo, int retorno,
                                              const QString& detalhe);
// The guidance for a cause of CausaPendenciaNFCe.
[[nodiscard]] QString OrientacaoPorCausa(const QString& causa);
[[nodiscard]] QString TextoStatusServico(const TStatusServicoNFCe& status);
[[nodiscard]] QString TextoResultadoProcessamento(TResultadoProcessamentoNFCe resultado,
                                                  const std::function<TDocumentoFiscal()>& documentoPrincipal);
[[nodiscard]] QString TextoConsultaComercial(const TResultadoProcessamentoNFCe& resultado);
// `confirmado`: the caller's verdict that the returned code is an authorisation.
[[nodiscard]] QString TextoRetornoLegado(const TRetornoFiscal& retorno, bool confirmado, const QString& emissaoCupom);
// The calendar's error, else the calculation; a failure of it gives the fixed text.
[[nodiscard]] TPrazoOffline ApurarPrazoOffline(const QString& erroCalendario,
                                               const std::function<TPrazoOffline()>& calcular);

// ---- the stored XML of a legacy coupon ----

enum class TSituacaoXMLLegado {
    xlSemChave,
    xlRecuperar,
    xlForaDoAmbiente,
    xlIntegro,
    xlCompletarProtocolo,
    xlConsultarOuEnviar,
    xlOutraChave,
};
using enum TSituacaoXMLLegado;

[[nodiscard]] TSituacaoXMLLegado DiagnosticarXMLLegado(const QString& chave, const QString& xml,
                                                       const QString& protocolo, ILeitorDocumentoHistorico& leitor,
                                                       bool offline, int ambiente, int status);

// ---- actions of the selected row ----

struct TAcoesManutencaoNFCe {
    bool Imprimir = false;
    bool AbrirXML = false;
    bool ExibirItens = false;
    bool Consultar = false;
    bool AtualizarXML = false;
    bool Cancelar = false;
    QString TituloCancelamento;
};

[[nodiscard]] TAcoesManutencaoNFCe DefinirAcoesManutencao(bool temLinha, bool temProtocolo, bool possuiXML,
                                                          bool naoFiscal, const QString& situacao, bool vendaPersistida,
                                                          bool offline);
// A finalised offline NFC-e without protocol.
[[nodiscard]] bool PrazoOfflineAplicavel(const QString& situacao, const QString& offline, const QString& protocolo);
void EscolherImpressao(const std::function<QString()>& buscarVenda, const std::function<QString()>& buscarCorrecao,
                       const std::function<void(const QString& venda)>& imprimirVenda,
                       const std::function<void()>& imprimirDANFELegado,
                       const std::function<void(const QString& correcao)>& imprimirCorrecao);

} // namespace Kestro::PDV::Fiscal::Manutencao
