#pragma once
// The PDV data module's legacy NFC-e operations as a unit it calls: query,
// resend and re-sign a legacy coupon through the legacy journal, find a
// missing XML in local files or in the journal, import an operator's file,
// link a coupon to its authorised twin, query a key's situation, and the
// small fiscal-document reads of the data module (the native sale of a
// coupon, the XML kept in a coupon row, the restoration request).
//
// Everything the data module owns comes in as closures (the interactive NF-e
// component, its configuration, the terminal, the operator, fresh
// connections); a closure left empty makes the operation that needs it raise
// "<operacao> indisponivel nesta versao". Every recovery guard (two months,
// this terminal, number and series proven, 44-digit key) runs before any
// file, journal or web service is touched.
//
// Thread: the main thread.
#include <QDate>
#include <QString>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/legacy/CupomLegado.h"

namespace Kestro::PDV::Fiscal {

// The audited restoration of a legacy coupon's XML (carried out by the
// restoration store).
struct TPedidoRestauracaoXML {
    int Terminal = 0;
    int Operador = 0;
    int Ambiente = 0;
    int Numero = 0;
    int Serie = 0;
    int StatusRevisao = 0;
    int ItemClassificacao = 0;
    QDateTime Emissao;
    Currency TotalOriginal;
    QString CNPJ;
    QString Chave;
    QString Protocolo;
    QString Arquivo; // origin: a file name or "JOURNAL_AUTORIZADO_LEGADO", ...
    QString Anterior;
    QString Recuperado;
    bool ExigeCopiaOriginal = false;
    bool CorrecaoOffline = false;
    bool ConfirmouDANFEOriginal = false;
    bool RegularizacaoCRT180 = false;
    bool RegularizacaoCRT180Offline = false;
    bool Automatica = false;
    bool RetomarEnvio = false;
    QString PedidoID;
    QString Motivo;
    QString HashProposto;

    // The coupon's identity from its document (environment, CNPJ, key,
    // number, series) with the terminal, operator, emission and total.
    [[nodiscard]] static TPedidoRestauracaoXML DoDocumento(const TDocumentoFiscal& documento, int terminal,
                                                           int operador, const QDateTime& emissao, Currency total);
    // EInvalidOpException "Recuperacao pertence a outro terminal" unless
    // Terminal is the terminal the program runs as.
    void ConferirTerminal(int terminalOperacional) const;
    // Arquivo := origem; StatusRevisao := lerStatus() for a totals revision
    // ("REVISAO_TOTAIS_XML"), else 0.
    void DefinirOrigem(const QString& origem, const std::function<int()>& lerStatus);
};

inline const QString OrigemJournalAutorizadoLegado = QStringLiteral("JOURNAL_AUTORIZADO_LEGADO");
inline const QString OrigemJournalFiscalLegado = QStringLiteral("JOURNAL_FISCAL_LEGADO");
inline const QString OrigemReassinaturaXMLLegado = QStringLiteral("REASSINATURA_XML_LEGADO");
inline const QString OrigemRevisaoTotaisXML = QStringLiteral("REVISAO_TOTAIS_XML");
inline const QString OrigemCorrecaoTributariaLegada = QStringLiteral("CORRECAO_TRIBUTARIA_LEGADA");
inline const QString OrigemCorrecaoOfflineXML = QStringLiteral("CORRECAO_OFFLINE_XML");

struct TDependenciasNFCeLegada {
    std::function<std::shared_ptr<BancoDados::TConexao>()> CriarConexao; // a new open connection
    std::function<void()> ConfigurarNFe;
    std::function<QString()> CNPJEstabelecimento;
    std::function<int()> Ambiente; // 1 production, 2 homologation
    std::function<int()> NumeroTerminal;
    std::function<int()> OperadorAtual;
    std::function<QDate()> Hoje;
    // The gateway over the interactive component, not owning it; its
    // emission data raise EPreparacaoNFCe "Consulta historica nao pode montar XML".
    std::function<std::shared_ptr<IGatewayNFCe>()> CriarGateway;
    std::function<void()> LimparDocumentos; // the component's document list
    // The component's NF-e folder for the CNPJ, model 65 and emission day.
    std::function<QString(const QString& cnpj, const QDate& emissao)> PastaNFe;
    std::function<QString()> PastaBackupXMLVenda;
    // The copy validation over the component: one NFC-e, day and items,
    // signature, protocol digest, identity, the coupon's items, total and
    // payments.
    std::function<TIdentidadeCopiaXMLLegada(BancoDados::TConexao&, const TDocumentoFiscal&,
                                            const TCupomLegadoConsulta&, const QString& xml)>
        ValidarCopia;
    // The resend identity check of the coupon's XML (CNPJ, environment, key, series, number).
    std::function<void(const TCupomLegadoConsulta&, const QString& chave)> ValidarIdentidadeReenvio;
    // The authorised answer against the document (one NFC-e, 100/150, receipt, protocol, identity).
    std::function<void(const TDocumentoFiscal&, const TRetornoFiscal&)> ValidarAutorizacaoReenvio;
    // The component's loaded NFC-e against the coupon's total.
    std::function<void(Currency total)> ConferirTotalCarregado;
    // The coupon's XML re-signed as offline (its fiscal content kept).
    std::function<QString(const TDocumentoFiscal&, const TCupomLegadoConsulta&)> ReassinarOffline;
    // The audited restoration on a connection of its own.
    std::function<void(const TPedidoRestauracaoXML&)> RestaurarXML;
    std::function<TStatusServicoNFCe()> ConsultarStatusServico;
    // KacNFe.Consultar of a key: the answer (cStat 0 and no key when none came).
    std::function<TRetornoFiscal(const QString& chave)> ConsultarChave;
    // The twin's XML against the company and its own identity.
    TValidarXMLCorrespondente ValidarXMLCorrespondente;
};

class TOperacoesNFCeLegada {
public:
    explicit TOperacoesNFCeLegada(TDependenciasNFCeLegada dependencias);

    [[nodiscard]] TStatusServicoNFCe ConsultarStatusServicoNFCe();
    // The exclusive wrapper of the data module (its offline-sending flag).
    void ExecutarOperacaoNFCeLegada(bool& enviandoOffline, const std::function<void()>& consultar);

    [[nodiscard]] TDocumentoFiscal IdentidadeParaRecuperarXMLLegado(const TCupomLegadoConsulta& cupom);
    [[nodiscard]] TIdentidadeCopiaXMLLegada ConferirCopiaXMLLegada(const TDocumentoFiscal& documento,
                                                                   const TCupomLegadoConsulta& cupom,
                                                                   const QString& xml);
    void ImportarXMLCupomLegado(const TCupomLegadoConsulta& cupom, const QString& arquivo);
    [[nodiscard]] QString BuscarCopiaLocalXMLLegado(const TCupomLegadoConsulta& cupom, QString& arquivo);
    [[nodiscard]] bool RestaurarXMLDeArquivos(const TCupomLegadoConsulta& cupom);
    [[nodiscard]] bool RestaurarXMLDoJournal(const TCupomLegadoConsulta& cupom);
    void PrepararXMLConsultaLegada(const TCupomLegadoConsulta& cupom, const std::function<QString()>& selecionarArquivo,
                                   const std::function<void()>& aoRestaurar);

    [[nodiscard]] TRetornoFiscal ConsultarCupomLegado(const TCupomLegadoConsulta& cupom, bool enviar,
                                                      bool completarProtocolo);
    [[nodiscard]] TRetornoFiscal ReassinarCupomLegado(const TCupomLegadoConsulta& cupom);
    [[nodiscard]] TRetornoFiscal ExecutarComunicacaoCupomLegado(const TCupomLegadoConsulta& cupom, bool enviar,
                                                                bool completarProtocolo, bool reassinar);
    // The key's cStat at the authority; 0 for a key that is not an NFC-e of
    // this establishment (never asked) or when no answer came.
    [[nodiscard]] int ConsultarSituacaoChaveLegada(const QString& chave);

    [[nodiscard]] TVinculoCupom BuscarConciliacaoCupom(const TCupomLegadoConsulta& cupom);
    void RegistrarConciliacaoCupom(const TCupomLegadoConsulta& cupom, const TVinculoCupom& vinculo);

    // The restoration request of the coupon's new XML, carried out.
    void GravarRestauracaoXMLLegado(const TCupomLegadoConsulta& cupom, const QString& novo, const QString& origem,
                                    bool copiaOriginal);
    [[nodiscard]] TPedidoRestauracaoXML MontarPedidoRestauracaoXML(const TCupomLegadoConsulta& cupom,
                                                                   const QString& novo, const QString& origem,
                                                                   bool copiaOriginal);

private:
    template <typename F>
    const F& Exigir(const F& f, const char* operacao) const;
    // Key, CNPJ, environment, number, series and emission of the coupon.
    [[nodiscard]] TDocumentoFiscal Identidade(const TCupomLegadoConsulta& cupom) const;
    TDocumentoFiscal DocumentoDoCupom(const TCupomLegadoConsulta& cupom, bool enviar, bool reassinar);

    TDependenciasNFCeLegada F;
};

// The native sale of a legacy coupon (empty when none); Exception "Vinculo
// comercial ambiguo" for two.
[[nodiscard]] QString BuscarVendaComercialDoCupom(BancoDados::TConexao& conexao, int terminal,
                                                  const QDateTime& emissao);
// The XML kept in the coupon row; empty when there is none.
[[nodiscard]] QString LerXMLCupomLegado(BancoDados::TConexao& conexao, int terminal, const QDateTime& emissao);

} // namespace Kestro::PDV::Fiscal
