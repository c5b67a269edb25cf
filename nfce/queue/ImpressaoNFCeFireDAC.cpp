/*
 * Makes sure a sale's fiscal document is printed by one holder at a time and that a doubtful print
 * is not silently repeated. Each document has one row in TB_PDV_FISCAL_IMPRESSAO with its state,
 * lease and version, and each request has its own row in TB_PDV_FISCAL_IMP_TENTATIVA. The caller
 * loads the document, takes the reservation with Iniciar, prints outside any transaction of this
 * class, and closes with Confirmar or RegistrarFalha. The version ties a conclusion to the
 * reservation it belongs to. A lease that lapses becomes INCERTA, because nobody can tell whether
 * the paper came out.
 */
#include "nfce/queue/ImpressaoNFCeFireDAC.h"

#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/queue/FilaFiscal.h"
#include "nfce/queue/internal/ArmazenamentoFiscalInterno.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

namespace {

// Shared by all instances in the process, so the notice about the absent stock capture is not tied
// to one object or one print.
std::atomic_bool GCapturaEstoqueImpressaoRegistrada{false};

const QString TextoInterrompida = QStringLiteral("Aplicativo interrompido durante impressao; verificar o papel");

// The form in which REIMPRESSAO is stored; ConsultarPedido compares through the same conversion.
QString Sim(bool v) { return v ? QStringLiteral("S") : QStringLiteral("N"); }

// Follows the Offline flag and not the emission type: a document issued offline and authorised
// since is AUTORIZADA.
QString TipoDe(const TDocumentoImpressaoNFCe& d) {
    return d.Offline ? QStringLiteral("CONTINGENCIA") : QStringLiteral("AUTORIZADA");
}

// NULL for an empty text, else its first 1000 characters.
TValor Erro(const QString& erro) { return erro.isEmpty() ? TValor() : TValor(Cortar(erro, 1000)); }

} // namespace

class TImpressaoNFCeFireDAC::TImpl {
public:
    // The connection must not be null, as it is dereferenced here. Comandos uses the member and
    // not the parameter, which has already been moved from.
    TImpl(std::shared_ptr<TConexao> conexao, TOpcoesImpressaoNFCe opcoes)
        : Conexao(std::move(conexao)), Opcoes(std::move(opcoes)), Comandos(*Conexao) {}

    std::shared_ptr<TConexao> Conexao;
    TOpcoesImpressaoNFCe Opcoes;
    // Must stay declared after Conexao: members are built in order of declaration and destroyed in
    // reverse, so the connection is there for the whole life of the commands.
    Vendas::TComandosPreparados Comandos;

    // Refuses a connection that is already in a transaction. A reservation has to be committed
    // before the printer is used, and inside a caller's transaction it could still be undone after
    // the paper was out.
    template <typename F>
    auto EmTransacaoPropria(F&& acao) {
        if (Conexao->EmTransacao())
            throw EImpressaoNFCe(QStringLiteral("Impressao exige transacao propria"));
        return ConfirmarAoFim(*Conexao, &Comandos, std::forward<F>(acao));
    }
    // Read-only access, without the demand for a transaction of its own that EmTransacaoPropria
    // makes.
    template <typename F>
    auto Leitura(F&& acao) {
        TUnidadeTrabalho u(*Conexao, &Comandos, TOpcoesTransacao::Leitura());
        return acao(u);
    }

    TDocumentoImpressaoNFCe Documento(TUnidadeTrabalho& u, const QString& venda, int terminal);
    bool ConsultarPedido(TUnidadeTrabalho& u, const TDocumentoImpressaoNFCe& d, const TPedidoImpressaoNFCe& p,
                         TResultadoImpressaoNFCe& r);
    void Expirar(TUnidadeTrabalho& u, const QString& documento, int64_t versao);
    void Concluir(const TReservaImpressaoNFCe& reserva, bool confirmada, const QString& erro);
};

TImpressaoNFCeFireDAC::TImpressaoNFCeFireDAC(std::shared_ptr<TConexao> conexao, TOpcoesImpressaoNFCe opcoes) {
    // Tested before TImpl is built, because its constructor dereferences the connection.
    if (!conexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
    FImpl = std::make_unique<TImpl>(std::move(conexao), std::move(opcoes));
}

// Defined here, after TImpl, since destroying it needs the complete type.
TImpressaoNFCeFireDAC::~TImpressaoNFCeFireDAC() = default;

// Yields the single document a sale may print on this terminal, or raises. An offline document
// (type 9) in PREPARADO gives Offline true and XML_PREPARADO; once the same document is AUTORIZADO
// it gives Offline false and XML_AUTORIZADO, and must then have a protocol.
TDocumentoImpressaoNFCe TImpressaoNFCeFireDAC::TImpl::Documento(TUnidadeTrabalho& u, const QString& venda,
                                                                int terminal) {
    // The sale's documents that are authorised, or offline and still open,
    // and that no substitute replaced.
    const auto linhas = u.Linhas(
        QStringLiteral("select D.ID, D.CHAVE, D.PROTOCOLO, D.XML_AUTORIZADO, D.XML_PREPARADO, D.TP_EMISSAO, D.ESTADO "
                       "from TB_PDV_FISCAL_PENDENCIA P join TB_PDV_VENDA V on V.ID = P.ID_VENDA "
                       "join TB_PDV_FISCAL_DOCUMENTO D on D.ID_PENDENCIA = P.ID "
                       "where P.ID_VENDA = :V and V.TERMINAL = :T and V.ESTADO = 'CONCLUIDA' and (D.ESTADO = "
                       "'AUTORIZADO' or (D.TP_EMISSAO = 9 and D.ESTADO in ('PREPARADO', 'TRANSMITINDO', "
                       "'DESCONHECIDO'))) and not exists (select 1 from TB_PDV_FISCAL_DOCUMENTO O where "
                       "O.ID_ORIGINAL = D.ID) order by D.ID"),
        {{"V", venda}, {"T", terminal}});
    if (linhas.isEmpty())
        throw EImpressaoNFCe(QStringLiteral("Documento principal nao autorizado neste terminal"));
    const TRegistro& r = linhas.first();
    TDocumentoImpressaoNFCe d;
    d.ID = r.Texto("ID");
    d.Venda = venda;
    d.Terminal = terminal;
    d.Chave = r.Texto("CHAVE");
    d.Protocolo = r.Texto("PROTOCOLO");
    // A null type becomes 0 and so never counts as offline.
    d.TipoEmissao = r.Nulo("TP_EMISSAO") ? 0 : r.Inteiro("TP_EMISSAO");
    d.Offline = d.TipoEmissao == TipoEmissaoOffline && r.Texto("ESTADO") != EstadoDocumentoFiscal::Autorizado;
    d.XML = r.Texto(d.Offline ? "XML_PREPARADO" : "XML_AUTORIZADO");
    // An offline document has no protocol yet, so only an authorised one is held to that. The XML
    // tested is the one chosen just above.
    if (d.XML.isEmpty() || d.Chave.size() != 44 || (!d.Offline && d.Protocolo.isEmpty()))
        throw EImpressaoNFCe(QStringLiteral("Autorizacao sem XML, chave ou protocolo"));
    // Two candidates are refused instead of taking the first, since the paper could then show the
    // wrong document.
    if (linhas.size() > 1)
        throw EImpressaoNFCe(QStringLiteral("Documento autorizado ambiguo"));
    return d;
}

// Answers true when the request is already settled, with the outcome in r, and false when a print
// may start. The request's own key is looked up first, so a repeated call gets the result of its
// earlier attempt; only an unknown key is judged by the document's row.
bool TImpressaoNFCeFireDAC::TImpl::ConsultarPedido(TUnidadeTrabalho& u, const TDocumentoImpressaoNFCe& d,
                                                   const TPedidoImpressaoNFCe& p, TResultadoImpressaoNFCe& r) {
    r = {ipIniciada, {}};
    if (const auto t = u.Registro(QStringLiteral("select ID_DOCUMENTO, REIMPRESSAO, XML_IMPRESSAO, TIPO, ESTADO, "
                                                 "ULTIMO_ERRO from TB_PDV_FISCAL_IMP_TENTATIVA where ID = :K"),
                                  {{"K", p.Chave}})) {
        // An offline print stays this request's after the document was
        // authorised (its XML is then another).
        const bool mesmoXML = t->Texto("XML_IMPRESSAO") == d.XML || (t->Texto("TIPO") == u"CONTINGENCIA" &&
                                                                     d.TipoEmissao == TipoEmissaoOffline && !d.Offline);
        // One key stands for one request: the document, the reprint flag and the XML must all
        // agree, or a result would be given to a request that never printed.
        if (t->Texto("ID_DOCUMENTO") != d.ID || t->Texto("REIMPRESSAO") != Sim(p.Reimpressao) || !mesmoXML)
            throw EImpressaoNFCe(QStringLiteral("Chave de impressao ja pertence a outro pedido"));
        r.Mensagem = t->Texto("ULTIMO_ERRO");
        const QString estado = t->Texto("ESTADO");
        // An attempt that is neither confirmed nor uncertain is reported as busy. Within Iniciar a
        // lapsed one has already been turned INCERTA by Expirar.
        r.Situacao = estado == u"CONFIRMADA" ? ipConfirmada : estado == u"INCERTA" ? ipIncerta : ipOcupada;
        return true;
    }
    const auto linha =
        u.Registro(QStringLiteral("select ESTADO, ULTIMO_ERRO, case when RESERVADA_ATE is null or RESERVADA_ATE <= "
                                  "current_timestamp then 1 else 0 end as EXPIRADA from TB_PDV_FISCAL_IMPRESSAO where "
                                  "ID_DOCUMENTO = :D"),
                   {{"D", d.ID}});
    // No row means nothing stands in the way here; whether a row may be created is for Iniciar to
    // decide.
    if (!linha)
        return false;
    r.Mensagem = linha->Texto("ULTIMO_ERRO");
    const QString estado = linha->Texto("ESTADO");
    const bool expirada = linha->Inteiro("EXPIRADA") == 1;
    // A live lease stops reprints too, so this test comes before the one on Reimpressao.
    if (estado == u"IMPRIMINDO" && !expirada) {
        r.Situacao = ipOcupada;
        return true;
    }
    // A reprint is an explicit wish for another paper, so an earlier confirmed or uncertain result
    // does not hold it back.
    if (p.Reimpressao)
        return false;
    // A lapsed print is reported as uncertain without being written, because this method also runs
    // in a read-only transaction. The paper may exist, so an ordinary request does not print
    // again.
    if (estado == u"IMPRIMINDO" || estado == u"INCERTA") {
        r.Situacao = ipIncerta;
        return true;
    }
    if (estado == u"CONFIRMADA") {
        r.Situacao = ipConfirmada;
        return true;
    }
    return false;
}

// Both updates require the version and the open state, so an attempt already concluded or a newer
// reservation is left alone. With version 4, attempt 4 becomes INCERTA and the document's row
// moves to 5; a late Confirmar for version 4 is then refused by Concluir.
void TImpressaoNFCeFireDAC::TImpl::Expirar(TUnidadeTrabalho& u, const QString& documento, int64_t versao) {
    u.Executar(QStringLiteral("update TB_PDV_FISCAL_IMP_TENTATIVA set ESTADO = 'INCERTA', FINALIZADA_EM = "
                              "current_timestamp, ULTIMO_ERRO = :E where ID_DOCUMENTO = :D and VERSAO = :V and "
                              "ESTADO = 'INICIADA'"),
               {{"E", TextoInterrompida}, {"D", documento}, {"V", versao}});
    u.Executar(QStringLiteral("update TB_PDV_FISCAL_IMPRESSAO set ESTADO = 'INCERTA', VERSAO = VERSAO + 1, "
                              "RESERVADA_ATE = null, ULTIMO_ERRO = :E where ID_DOCUMENTO = :D and VERSAO = :V and "
                              "ESTADO = 'IMPRIMINDO'"),
               {{"E", TextoInterrompida}, {"D", documento}, {"V", versao}});
}

TDocumentoImpressaoNFCe TImpressaoNFCeFireDAC::Documento(const QString& venda, int terminal) {
    return FImpl->Leitura([&](TUnidadeTrabalho& u) { return FImpl->Documento(u, venda, terminal); });
}

// Takes no lock, so the answer can be out of date at once. Iniciar asks the same question again
// under its locks before it reserves.
bool TImpressaoNFCeFireDAC::ConsultarPedido(const TDocumentoImpressaoNFCe& documento,
                                            const TPedidoImpressaoNFCe& pedido, TResultadoImpressaoNFCe& resultado) {
    return FImpl->Leitura([&](TUnidadeTrabalho& u) { return FImpl->ConsultarPedido(u, documento, pedido, resultado); });
}

// Puts off only a row still PENDENTE, so a print under way or concluded is not touched. Pendentes
// leaves the sale out until the 60 seconds have passed.
void TImpressaoNFCeFireDAC::AdiarPreparo(const TDocumentoImpressaoNFCe& documento, const QString& erro) {
    ConfirmarAoFim(*FImpl->Conexao, &FImpl->Comandos, [&](TUnidadeTrabalho& u) {
        u.Executar(QStringLiteral("update TB_PDV_FISCAL_IMPRESSAO set PROXIMA_EXECUCAO = dateadd(60 second to "
                                  "current_timestamp), ULTIMO_ERRO = :E where ID_DOCUMENTO = :D and ESTADO = "
                                  "'PENDENTE'"),
                   {{"E", Erro(erro)}, {"D", documento.ID}});
    });
}

// Only the answer ipIniciada gives the right to print and fills `reserva`; with any other
// situation it is left as it was. The checks run again under lock because the document was loaded
// in an earlier transaction.
TResultadoImpressaoNFCe TImpressaoNFCeFireDAC::Iniciar(const TDocumentoImpressaoNFCe& documento,
                                                       const TPedidoImpressaoNFCe& pedido,
                                                       TReservaImpressaoNFCe& reserva) {
    if (pedido.Venda != documento.Venda || pedido.Terminal != documento.Terminal || pedido.Chave.isEmpty() ||
        pedido.Chave.size() > 36)
        throw EImpressaoNFCe(QStringLiteral("Pedido de impressao diverge do documento"));
    return FImpl->EmTransacaoPropria([&](TUnidadeTrabalho& u) -> TResultadoImpressaoNFCe {
        // Lock order: the document, then its reservation row.
        if (!u.Registro(QStringLiteral("select ID from TB_PDV_FISCAL_DOCUMENTO where ID = :D with lock"),
                        {{"D", documento.ID}}))
            throw EImpressaoNFCe(QStringLiteral("Documento fiscal nao encontrado"));
        // Between loading and locking, the document may have been authorised or replaced.
        // Comparing the XML and the Offline flag as well keeps an offline paper from being printed
        // for a document that now has its authorisation.
        const TDocumentoImpressaoNFCe atual = FImpl->Documento(u, pedido.Venda, pedido.Terminal);
        if (atual.ID != documento.ID || atual.Chave != documento.Chave || atual.Protocolo != documento.Protocolo ||
            atual.XML != documento.XML || atual.Offline != documento.Offline)
            throw EImpressaoNFCe(QStringLiteral("Documento nao pertence ao pedido de impressao"));
        const QString tipo = TipoDe(documento);

        const QString sqlReserva =
            QStringLiteral("select ESTADO, VERSAO, case when RESERVADA_ATE is null or RESERVADA_ATE <= "
                           "current_timestamp then 1 else 0 end as EXPIRADA from TB_PDV_FISCAL_IMPRESSAO where "
                           "ID_DOCUMENTO = :D with lock");
        auto linha = u.Registro(sqlReserva, {{"D", documento.ID}});
        if (!linha) {
            // An ordinary print expects its row to exist already; only a reprint may create one.
            if (!pedido.Reimpressao)
                throw EImpressaoNFCe(QStringLiteral("Documento sem pendencia de impressao; utilize a reimpressao"));
            u.Executar(QStringLiteral("insert into TB_PDV_FISCAL_IMPRESSAO (ID_DOCUMENTO, TIPO) values (:D, :T)"),
                       {{"D", documento.ID}, {"T", tipo}});
            // The insert gives just the document and the type, so state and version are read back
            // as the table set them, this time with the lock.
            linha = u.Registro(sqlReserva, {{"D", documento.ID}});
        }
        // Has to come before ConsultarPedido: it closes the abandoned attempt, after which an
        // ordinary request is told ipIncerta and a reprint can go on without leaving that attempt
        // open.
        if (linha->Texto("ESTADO") == u"IMPRIMINDO" && linha->Inteiro("EXPIRADA") == 1)
            FImpl->Expirar(u, documento.ID, linha->Inteiro64("VERSAO"));

        TResultadoImpressaoNFCe resposta;
        // With the rows locked the answer holds until the commit, so two requests for one document
        // cannot both pass.
        if (FImpl->ConsultarPedido(u, documento, pedido, resposta))
            return resposta;

        // Needs no condition on the state, which was judged above under the same lock. Raising the
        // version sets this reservation apart from the earlier ones, and the lease bounds how long
        // a dead holder can block the document.
        u.Executar(QStringLiteral("update TB_PDV_FISCAL_IMPRESSAO set ESTADO = 'IMPRIMINDO', VERSAO = VERSAO + 1, "
                                  "ID_TENTATIVA = :K, RESERVADA_ATE = dateadd(:S second to current_timestamp), "
                                  "ULTIMO_ERRO = null where ID_DOCUMENTO = :D"),
                   {{"K", pedido.Chave}, {"S", SegundosReserva}, {"D", documento.ID}});
        // The new version is read back in the same transaction, under the lock: if the row stood
        // at 5, the attempt and the reservation both carry 6.
        const int64_t versao =
            u.Registro(QStringLiteral("select VERSAO from TB_PDV_FISCAL_IMPRESSAO where ID_DOCUMENTO = :D"),
                       {{"D", documento.ID}})
                ->Inteiro64("VERSAO");
        // Keeps the exact XML sent to the printer, which ConsultarPedido later uses to recognise a
        // repeated request.
        u.Executar(QStringLiteral("insert into TB_PDV_FISCAL_IMP_TENTATIVA (ID, ID_DOCUMENTO, VERSAO, REIMPRESSAO, "
                                  "XML_IMPRESSAO, TIPO) values (:K, :D, :V, :R, :X, :T)"),
                   {{"K", pedido.Chave},
                    {"D", documento.ID},
                    {"V", versao},
                    {"R", Sim(pedido.Reimpressao)},
                    {"X", documento.XML},
                    {"T", tipo}});
        // The first two digits of the access key are the state code, and 42 is Santa Catarina. The
        // capture runs in this same unit of work, after the attempt row exists, so an exception
        // from it stops the reservation too.
        if (documento.Offline && documento.Chave.startsWith(u"42")) {
            if (FImpl->Opcoes.CapturarEstoqueImpressaoSC)
                FImpl->Opcoes.CapturarEstoqueImpressaoSC(u, pedido.Chave);
            else
                RegistrarUmaVez(GCapturaEstoqueImpressaoRegistrada,
                                QStringLiteral("Captura do estoque SC da impressao offline indisponivel nesta versao"));
        }
        // Marks the start of the first offline print and is not moved by reprints.
        if (documento.Offline)
            u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set IMPRESSAO_OFFLINE_EM = current_timestamp "
                                      "where ID = :D and IMPRESSAO_OFFLINE_EM is null"),
                       {{"D", documento.ID}});
        // Filled before the commit takes place, so the caller may use it only if Iniciar returns
        // normally.
        reserva = {documento.ID, pedido.Chave, versao};
        return {ipIniciada, {}};
    });
}

// Closes an attempt as CONFIRMADA or INCERTA. The document's row is locked first, so a conclusion
// and a new reservation cannot cross.
void TImpressaoNFCeFireDAC::TImpl::Concluir(const TReservaImpressaoNFCe& reserva, bool confirmada,
                                            const QString& erro) {
    const QString alvo = confirmada ? QStringLiteral("CONFIRMADA") : QStringLiteral("INCERTA");
    EmTransacaoPropria([&](TUnidadeTrabalho& u) {
        const auto linha = u.Registro(QStringLiteral("select ESTADO, VERSAO, ID_TENTATIVA from "
                                                     "TB_PDV_FISCAL_IMPRESSAO where ID_DOCUMENTO = :D with lock"),
                                      {{"D", reserva.Documento}});
        if (!linha)
            throw EImpressaoNFCe(QStringLiteral("Impressao nao encontrada"));
        const auto tentativa =
            u.Registro(QStringLiteral("select ESTADO, TIPO from TB_PDV_FISCAL_IMP_TENTATIVA where ID = :K and "
                                      "ID_DOCUMENTO = :D and VERSAO = :V"),
                       {{"K", reserva.Tentativa}, {"D", reserva.Documento}, {"V", reserva.Versao}});
        // Repeating the same outcome does nothing, which lets a caller retry after losing the
        // reply. Confirmar twice is accepted; RegistrarFalha after Confirmar goes on to the test
        // below and is refused.
        if (tentativa && tentativa->Texto("ESTADO") == alvo)
            return; // a repeated conclusion
        // The attempt must still be open and be the one the document's row points to, with the
        // same version. Otherwise an old holder could close the print of whoever came after it.
        if (!tentativa || tentativa->Texto("ESTADO") != u"INICIADA" || linha->Texto("ESTADO") != u"IMPRIMINDO" ||
            linha->Texto("ID_TENTATIVA") != reserva.Tentativa || linha->Inteiro64("VERSAO") != reserva.Versao)
            throw EImpressaoNFCe(QStringLiteral("Confirmacao de impressao antiga ou substituida"));
        // Goes by the type stored with the attempt, because the document may have been authorised
        // while its offline paper was printing.
        if (confirmada && tentativa->Texto("TIPO") == u"CONTINGENCIA")
            u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set IMPRESSAO_OFFLINE_CONF_EM = "
                                      "current_timestamp where ID = :D and IMPRESSAO_OFFLINE_CONF_EM is null"),
                       {{"D", reserva.Documento}});
        u.Executar(QStringLiteral("update TB_PDV_FISCAL_IMP_TENTATIVA set ESTADO = :S, FINALIZADA_EM = "
                                  "current_timestamp, ULTIMO_ERRO = :E where ID = :K"),
                   {{"S", alvo}, {"E", Erro(erro)}, {"K", reserva.Tentativa}});
        // A failure keeps the earlier CONFIRMADA_EM: if a reprint fails after a good print, the
        // state becomes INCERTA but the time of the good one remains.
        u.Executar(QStringLiteral("update TB_PDV_FISCAL_IMPRESSAO set ESTADO = :S, RESERVADA_ATE = null, "
                                  "ULTIMO_ERRO = :E, CONFIRMADA_EM = case when :C = 1 then current_timestamp else "
                                  "CONFIRMADA_EM end where ID_DOCUMENTO = :D"),
                   {{"S", alvo}, {"E", Erro(erro)}, {"C", confirmada ? 1 : 0}, {"D", reserva.Documento}});
    });
}

// The empty error is stored as null and so clears the last message.
void TImpressaoNFCeFireDAC::Confirmar(const TReservaImpressaoNFCe& reserva) { FImpl->Concluir(reserva, true, {}); }

// A failed print ends INCERTA and not PENDENTE, so Pendentes does not offer it again; another
// paper takes a reprint.
void TImpressaoNFCeFireDAC::RegistrarFalha(const TReservaImpressaoNFCe& reserva, const QString& erro) {
    FImpl->Concluir(reserva, false, erro);
}

// Runs two transactions, one to close lapsed prints and one to list. It therefore needs a
// connection without an open transaction, even for a caller who only wants the list.
QStringList TImpressaoNFCeFireDAC::Pendentes(int terminal) {
    FImpl->EmTransacaoPropria([&](TUnidadeTrabalho& u) {
        // At most ten are closed per call; later calls take the rest. The rows are locked as they
        // are read, so their version is still current when Expirar compares it.
        const auto interrompidas = u.Linhas(
            QStringLiteral("select first 10 I.ID_DOCUMENTO, I.VERSAO from TB_PDV_FISCAL_IMPRESSAO I where "
                           "I.ESTADO = 'IMPRIMINDO' and I.RESERVADA_ATE <= current_timestamp and exists (select 1 "
                           "from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA "
                           "join TB_PDV_VENDA V on V.ID = P.ID_VENDA where D.ID = I.ID_DOCUMENTO and V.TERMINAL = :T) "
                           "with lock"),
            {{"T", terminal}});
        for (const TRegistro& r : interrompidas)
            FImpl->Expirar(u, r.Texto("ID_DOCUMENTO"), r.Inteiro64("VERSAO"));
    });
    // Lists only PENDENTE rows that are due, so the prints just turned uncertain do not come back
    // by themselves. The sale needs the alias V, which VendaAdmiteFila relies on, and the oldest
    // rows come first.
    return FImpl->Leitura([&](TUnidadeTrabalho& u) {
        // Sales of the integration web service are printed by that service.
        const auto linhas = u.Linhas(
            QStringLiteral("select first 10 V.ID from TB_PDV_FISCAL_IMPRESSAO I join TB_PDV_FISCAL_DOCUMENTO D on "
                           "D.ID = I.ID_DOCUMENTO join TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA join "
                           "TB_PDV_VENDA V on V.ID = P.ID_VENDA where I.ESTADO = 'PENDENTE' and I.PROXIMA_EXECUCAO "
                           "<= current_timestamp and V.TERMINAL = :T and ") +
                VendaAdmiteFila() +
                QStringLiteral(" and (D.ESTADO = 'AUTORIZADO' or (D.TP_EMISSAO = 9 and D.ESTADO = 'PREPARADO')) and "
                               "not exists (select 1 from TB_PDV_FISCAL_DOCUMENTO O where O.ID_ORIGINAL = D.ID) "
                               "order by I.CRIADA_EM, I.ID_DOCUMENTO"),
            {{"T", terminal}});
        QStringList vendas;
        for (const TRegistro& r : linhas)
            vendas << r.Texto("ID");
        return vendas;
    });
}

} // namespace Kestro::PDV::Fiscal
