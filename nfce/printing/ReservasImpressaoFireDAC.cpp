/*
 * Keeps print reservations and their attempts in a pair of tables whose names are given at
 * construction. Reservar locks the document's reservation row, expires a dead print, lets
 * ConsultarPedido decide, and then opens a numbered attempt; Concluir closes that attempt as
 * confirmed or uncertain. VERSAO ties the two rows together, so a conclusion that arrives after
 * its reservation was expired or replaced cannot overwrite the newer state. Methods that receive a
 * unit of work run inside the caller's transaction, while ExpirarInterrompidas opens its own.
 */
#include "nfce/printing/ReservasImpressaoFireDAC.h"

#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

// conexao must not be null, since FComandos is built from the object it points to. The table names
// go into the SQL text as they are, because identifiers cannot be bound as parameters.
TReservasImpressao::TReservasImpressao(std::shared_ptr<TConexao> conexao, const TTabelasImpressao& tabelas)
    : FConexao(std::move(conexao)), FComandos(*FConexao), FReserva(QString::fromLatin1(tabelas.Reserva)),
      FTentativa(QString::fromLatin1(tabelas.Tentativa)) {}

void TReservasImpressao::ExigirPedidoDoDocumento(const TDocumentoImpressaoNFCe& d, const TPedidoImpressaoNFCe& p) {
    if (p.Venda != d.Venda || p.Terminal != d.Terminal || p.Chave.isEmpty() || p.Chave.size() > 36)
        throw EImpressaoNFCe(QStringLiteral("Pedido de impressao diverge do documento"));
}

// Compares two readings of the document. An offline one authorised between them differs at least
// in Offline and is refused, so the XML printed is the one reserved.
void TReservasImpressao::ExigirMesmoDocumento(const TDocumentoImpressaoNFCe& atual, const TDocumentoImpressaoNFCe& d) {
    if (atual.ID != d.ID || atual.Chave != d.Chave || atual.Protocolo != d.Protocolo || atual.XML != d.XML ||
        atual.Offline != d.Offline)
        throw EImpressaoNFCe(QStringLiteral("Documento nao pertence ao pedido de impressao"));
}

TValor TReservasImpressao::Erro(const QString& erro) { return erro.isEmpty() ? TValor() : TValor(Cortar(erro, 1000)); }

// $R is the reservation table, $T the attempt table.
QString TReservasImpressao::Sql(const char* texto) const {
    // Only the $ markers are replaced; a bound parameter such as :T keeps its name and has nothing
    // to do with $T.
    QString s = QString::fromLatin1(texto);
    s.replace(QStringLiteral("$R"), FReserva);
    s.replace(QStringLiteral("$T"), FTentativa);
    return s;
}

// Answers true when r already holds the outcome and false when a print may go ahead. The request
// key is looked up first, so a repeated request gets the result of its own attempt even if the
// document has been printed again since.
bool TReservasImpressao::ConsultarPedido(TUnidadeTrabalho& u, const TDocumentoImpressaoNFCe& d,
                                         const TPedidoImpressaoNFCe& p, TResultadoImpressaoNFCe& r) const {
    r = {ipIniciada, {}};
    if (const auto t = u.Registro(Sql("select ID_DOCUMENTO, REIMPRESSAO, XML_IMPRESSAO, TIPO, ESTADO, ULTIMO_ERRO "
                                      "from $T where ID = :K"),
                                  {{"K", p.Chave}})) {
        // An offline print stays this request's after the document was
        // authorised (its XML is then another).
        const bool mesmoXML = t->Texto("XML_IMPRESSAO") == d.XML || (t->Texto("TIPO") == u"CONTINGENCIA" &&
                                                                     d.TipoEmissao == TipoEmissaoOffline && !d.Offline);
        // A key stands for one document, one reprint choice and one content; reusing it with
        // another of these raises instead of returning a foreign result.
        if (t->Texto("ID_DOCUMENTO") != d.ID || t->Texto("REIMPRESSAO") != Sim(p.Reimpressao) || !mesmoXML)
            throw EImpressaoNFCe(QStringLiteral("Chave de impressao ja pertence a outro pedido"));
        r.Mensagem = t->Texto("ULTIMO_ERRO");
        const QString estado = t->Texto("ESTADO");
        // An attempt that is neither confirmed nor uncertain counts as still running.
        r.Situacao = estado == u"CONFIRMADA" ? ipConfirmada : estado == u"INCERTA" ? ipIncerta : ipOcupada;
        if (r.Situacao == ipOcupada)
            r.Mensagem = TextoImpressaoEmAndamento;
        return true;
    }
    const auto linha = u.Registro(Sql("select ESTADO, ULTIMO_ERRO, case when RESERVADA_ATE is null or RESERVADA_ATE "
                                      "<= current_timestamp then 1 else 0 end as EXPIRADA from $R where "
                                      "ID_DOCUMENTO = :D"),
                                  {{"D", d.ID}});
    if (!linha)
        return false;
    r.Mensagem = linha->Texto("ULTIMO_ERRO");
    const QString estado = linha->Texto("ESTADO");
    const bool expirada = linha->Inteiro("EXPIRADA") == 1;
    if (estado == u"IMPRIMINDO" && !expirada) {
        // Its proof may still be reading the printer's status: say so, not the last error.
        r.Situacao = ipOcupada;
        r.Mensagem = TextoImpressaoEmAndamento;
        return true;
    }
    // A live reservation has already been answered above, so it alone stops a reprint; a confirmed
    // or uncertain document lets one through.
    if (p.Reimpressao)
        return false;
    // IMPRIMINDO here means the reservation has run out. It is reported as uncertain without being
    // changed, as this method only reads; Expirar does the writing.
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

// Both updates match version and state, so a print concluded or replaced meanwhile is left alone.
// Raising VERSAO on the reservation makes the old one stale: with version 4, attempt 4 becomes
// INCERTA and the row moves to 5.
void TReservasImpressao::Expirar(TUnidadeTrabalho& u, const QString& documento, int64_t versao) const {
    u.Executar(Sql("update $T set ESTADO = 'INCERTA', FINALIZADA_EM = current_timestamp, ULTIMO_ERRO = :E where "
                   "ID_DOCUMENTO = :D and VERSAO = :V and ESTADO = 'INICIADA'"),
               {{"E", TextoImpressaoInterrompida}, {"D", documento}, {"V", versao}});
    u.Executar(Sql("update $R set ESTADO = 'INCERTA', VERSAO = VERSAO + 1, RESERVADA_ATE = null, ULTIMO_ERRO = :E "
                   "where ID_DOCUMENTO = :D and VERSAO = :V and ESTADO = 'IMPRIMINDO'"),
               {{"E", TextoImpressaoInterrompida}, {"D", documento}, {"V", versao}});
}

// Without todas, one batch of at most 10 overdue prints is handled. With todas, reservations still
// running are included and batches repeat until one is short: 23 rows go as 10, 10 and 3, and the
// answer is 23. doTerminal is SQL text, appended after the markers were replaced, so it must not
// contain $R or $T.
int TReservasImpressao::ExpirarInterrompidas(const QString& doTerminal, int terminal, bool todas) {
    int n = 0, lote = 0;
    do {
        lote = EmTransacaoPropria([&](TUnidadeTrabalho& u) {
            const auto interrompidas =
                u.Linhas(Sql("select first 10 I.ID_DOCUMENTO, I.VERSAO from $R I where I.ESTADO = 'IMPRIMINDO' and "
                             "(I.RESERVADA_ATE <= current_timestamp or :TODAS = 1) and ") +
                             doTerminal + QStringLiteral(" with lock"),
                         {{"T", terminal}, {"TODAS", todas ? 1 : 0}});
            // Taking each row out of IMPRIMINDO is also what ends the loop, since the next batch
            // no longer finds it.
            for (const TRegistro& r : interrompidas)
                Expirar(u, r.Texto("ID_DOCUMENTO"), r.Inteiro64("VERSAO"));
            return int(interrompidas.size());
        });
        n += lote;
    } while (todas && lote == 10);
    return n;
}

void TReservasImpressao::AdiarPreparo(TUnidadeTrabalho& u, const QString& documento, const QString& erro) const {
    // Only a PENDENTE row is postponed. For a reprint of a confirmed or uncertain document nothing
    // is updated and no error is raised.
    u.Executar(Sql("update $R set PROXIMA_EXECUCAO = dateadd(60 second to current_timestamp), ULTIMO_ERRO = :E "
                   "where ID_DOCUMENTO = :D and ESTADO = 'PENDENTE'"),
               {{"E", Erro(erro)}, {"D", documento}});
}

bool TReservasImpressao::Reservar(TUnidadeTrabalho& u, const TDocumentoImpressaoNFCe& d, const TPedidoImpressaoNFCe& p,
                                  const QString& tipo, TResultadoImpressaoNFCe& r,
                                  TReservaImpressaoNFCe& reserva) const {
    const QString sqlReserva = Sql("select ESTADO, VERSAO, case when RESERVADA_ATE is null or RESERVADA_ATE <= "
                                   "current_timestamp then 1 else 0 end as EXPIRADA from $R where ID_DOCUMENTO = :D "
                                   "with lock");
    // The lock is held to the end of the transaction, so two requests for one document cannot both
    // pass the checks below.
    auto linha = u.Registro(sqlReserva, {{"D", d.ID}});
    if (!linha) {
        // A document without a reservation row is printed only as a reprint, which creates the
        // row.
        if (!p.Reimpressao)
            throw EImpressaoNFCe(QStringLiteral("Documento sem pendencia de impressao; utilize a reimpressao"));
        u.Executar(Sql("insert into $R (ID_DOCUMENTO, TIPO) values (:D, :T)"), {{"D", d.ID}, {"T", tipo}});
        // The insert names only two columns, so the row is read back for the state and version the
        // database gave it, and to lock it.
        linha = u.Registro(sqlReserva, {{"D", d.ID}});
    }
    if (linha->Texto("ESTADO") == u"IMPRIMINDO" && linha->Inteiro("EXPIRADA") == 1)
        Expirar(u, d.ID, linha->Inteiro64("VERSAO"));

    // Must follow Expirar and reads the row afresh, because linha still shows the old state. A
    // dead print then answers ipIncerta to a normal request, while a reprint continues.
    if (ConsultarPedido(u, d, p, r))
        return false;

    u.Executar(Sql("update $R set ESTADO = 'IMPRIMINDO', VERSAO = VERSAO + 1, ID_TENTATIVA = :K, RESERVADA_ATE = "
                   "dateadd(:S second to current_timestamp), ULTIMO_ERRO = null where ID_DOCUMENTO = :D"),
               {{"K", p.Chave}, {"S", SegundosReserva}, {"D", d.ID}});
    // The attempt must carry the version after the increment, as Expirar and Concluir find it by
    // that number. A dead print at version 4 goes to 5 in Expirar and to 6 here, so the reprint's
    // attempt is stored with 6.
    const int64_t versao =
        u.Registro(Sql("select VERSAO from $R where ID_DOCUMENTO = :D"), {{"D", d.ID}})->Inteiro64("VERSAO");
    u.Executar(Sql("insert into $T (ID, ID_DOCUMENTO, VERSAO, REIMPRESSAO, XML_IMPRESSAO, TIPO) values (:K, :D, :V, "
                   ":R, :X, :T)"),
               {{"K", p.Chave}, {"D", d.ID}, {"V", versao}, {"R", Sim(p.Reimpressao)}, {"X", d.XML}, {"T", tipo}});
    reserva = {d.ID, p.Chave, versao};
    // Clears the previous error that ConsultarPedido may have left in Mensagem.
    r = {ipIniciada, {}};
    return true;
}

void TReservasImpressao::Concluir(TUnidadeTrabalho& u, const TReservaImpressaoNFCe& reserva, bool confirmada,
                                  const QString& erro, const std::function<void(const QString&)>& aoConfirmar) const {
    const QString alvo = confirmada ? QStringLiteral("CONFIRMADA") : QStringLiteral("INCERTA");
    // Locking the reservation first keeps an expiry or a new reservation from slipping in between
    // the checks and the updates.
    const auto linha = u.Registro(Sql("select ESTADO, VERSAO, ID_TENTATIVA from $R where ID_DOCUMENTO = :D with lock"),
                                  {{"D", reserva.Documento}});
    if (!linha)
        throw EImpressaoNFCe(QStringLiteral("Impressao nao encontrada"));
    const auto tentativa = u.Registro(Sql("select ESTADO, TIPO from $T where ID = :K and ID_DOCUMENTO = :D and "
                                          "VERSAO = :V"),
                                      {{"K", reserva.Tentativa}, {"D", reserva.Documento}, {"V", reserva.Versao}});
    // Must precede the check below, which would refuse an attempt that is no longer INICIADA. A
    // failure reported after expiry also ends here quietly, whereas a late confirmation finds
    // INCERTA and raises.
    if (tentativa && tentativa->Texto("ESTADO") == alvo)
        return; // a repeated conclusion
    // The end of the reservation is not tested: a proof arriving after 310 s is still accepted if
    // nothing has expired or replaced the print.
    if (!tentativa || tentativa->Texto("ESTADO") != u"INICIADA" || linha->Texto("ESTADO") != u"IMPRIMINDO" ||
        linha->Texto("ID_TENTATIVA") != reserva.Tentativa || linha->Inteiro64("VERSAO") != reserva.Versao)
        throw EImpressaoNFCe(QStringLiteral("Confirmacao de impressao antiga ou substituida"));
    // Runs before the updates, so if it raises, neither row is marked confirmed.
    if (confirmada && aoConfirmar)
        aoConfirmar(tentativa->Texto("TIPO"));
    u.Executar(Sql("update $T set ESTADO = :S, FINALIZADA_EM = current_timestamp, ULTIMO_ERRO = :E where ID = :K"),
               {{"S", alvo}, {"E", Erro(erro)}, {"K", reserva.Tentativa}});
    // CONFIRMADA_EM changes only on confirmation, so a failed reprint keeps the time of the
    // earlier good print.
    u.Executar(Sql("update $R set ESTADO = :S, RESERVADA_ATE = null, ULTIMO_ERRO = :E, CONFIRMADA_EM = case when :C "
                   "= 1 then current_timestamp else CONFIRMADA_EM end where ID_DOCUMENTO = :D"),
               {{"S", alvo}, {"E", Erro(erro)}, {"C", confirmada ? 1 : 0}, {"D", reserva.Documento}});
}

} // namespace Kestro::PDV::Fiscal
