/*
 * Decides whether a concluded sale may be reopened and, if so, withdraws it from fiscal emission.
 * RegistrarReabertura locks the terminal, its day and the queue row, and passes what it reads to
 * the request's own validations. Then it writes the reopening record, copies each document to a
 * draft, resets the documents that need it, suspends the queue row and clears the conclusion time.
 * A refusal can still come while the documents are being handled, after the first writes, so the
 * steps depend on the caller rolling back its transaction.
 */
#include "sale/store/ReaberturaVendaFireDAC.h"

#include "sale/store/ConsultaVendas.h"
#include "sale/store/internal/ChaveLegada.h"

namespace Kestro::PDV::Vendas {

using namespace Interno;
using BancoDados::TRegistro;

namespace {

[[noreturn]] void Conflito(const char16_t* texto) { throw EConflitoVenda(QString::fromUtf16(texto)); }

// Result codes that speak against the document being unknown to the tax authority. One of them on
// any attempt is enough for AusenciaConfirmada to give up the proof.
bool CStatAutorizante(int cstat) {
    switch (cstat) {
        case 100:
        case 120:
        case 150:
        case 204:
        case 205:
        case 301:
        case 302:
        case 303:
        case 539:
            return true;
        default:
            return false;
    }
}

// The NFC-e never reached the tax authority: the queue row's only document,
// a normal emission never printed offline, was looked up and not found
// (CSTAT 217) by a clean consultation that nothing came after.
bool AusenciaConfirmada(TUnidadeTrabalho& u, const QString& pendencia) {
    const auto docs = u.Linhas(QStringLiteral("select ID, ESTADO, TP_EMISSAO, ID_ORIGINAL, IMPRESSAO_OFFLINE_EM, CHAVE "
                                              "from TB_PDV_FISCAL_DOCUMENTO where ID_PENDENCIA = :P"),
                               {{"P", pendencia}});
    // A consultation answers for one document, so with none or several it could not speak for the
    // whole queue row.
    if (docs.size() != 1) return false;
    const TRegistro& d = docs.first();
    if (d.Texto("ESTADO") != u"DESCONHECIDO" || d.Inteiro("TP_EMISSAO") != 1 || !d.Nulo("ID_ORIGINAL") ||
        !d.Nulo("IMPRESSAO_OFFLINE_EM"))
        return false;
    const auto tentativas =
        u.Linhas(QStringLiteral(
                     "select ID, ACAO, RESULTADO, CSTAT, CONCLUIDA_EM, CHAVE_RETORNO, XML_RETORNO, FALHA_COMUNICACAO, "
                     "CODIGO_INTERNO, CODIGO_HTTP, PROTOCOLO_RETORNO, INICIADA_EM from TB_PDV_FISCAL_TENTATIVA "
                     "where ID_DOCUMENTO = :D"),
                 {{"D", d.Texto("ID")}});
    // Goes through all attempts before any proof is sought, so a not-found answer cannot outweigh
    // an authorising code recorded before or after it.
    for (const TRegistro& t : tentativas)
        if (CStatAutorizante(t.Inteiro("CSTAT"))) return false;
    for (const TRegistro& c : tentativas) {
        const int http = c.Inteiro("CODIGO_HTTP");
        // The answer counts only if the consultation finished, returned XML for this document's
        // own key, and shows no communication, internal or HTTP failure and no protocol. An HTTP
        // code of 0 is accepted as well as 200.
        const bool prova = c.Texto("ACAO") == u"CONSULTAR" && c.Texto("RESULTADO") == u"NAO_LOCALIZADO" &&
                           c.Inteiro("CSTAT") == 217 && !c.Nulo("CONCLUIDA_EM") && !d.Texto("CHAVE").isEmpty() &&
                           c.Texto("CHAVE_RETORNO") == d.Texto("CHAVE") &&
                           !c.Texto("XML_RETORNO").trimmed().isEmpty() && c.Inteiro("FALHA_COMUNICACAO") == 0 &&
                           c.Inteiro("CODIGO_INTERNO") == 0 && (http == 0 || http == 200) &&
                           c.Texto("PROTOCOLO_RETORNO").trimmed().isEmpty();
        if (!prova) continue;
        // Another attempt that started at the same time or later spoils the proof, since it may
        // have changed the outcome. With a consultation started at 10:00, an attempt at 09:50 does
        // no harm, while one at 10:00 or 10:05 does.
        bool posterior = false;
        for (const TRegistro& o : tentativas)
            if (o.Texto("ID") != c.Texto("ID") && o.DataHora("INICIADA_EM") >= c.DataHora("INICIADA_EM"))
                posterior = true;
        if (!posterior) return true;
    }
    return false;
}

} // namespace

// Of TB_PDV_VENDA only CONCLUIDA_EM is changed here; storing the sale's new state is left to the
// caller.
void RegistrarReabertura(TUnidadeTrabalho& u, const TPedidoReaberturaVenda& pedido, const TDadosVenda& venda) {
    pedido.ValidarOrigem(venda.Vinculos.Integracao);
    if (!u.Ativa()) Conflito(u"Reabertura exige transacao comercial");

    // The terminal row is locked first and its day row next, so the open day checked below cannot
    // be changed by another transaction before this one ends.
    if (!u.Registro(QStringLiteral("select ECF_ID from TB_ECF where ECF_ID = :T with lock"), {{"T", venda.Terminal}}))
        Conflito(u"Terminal nao cadastrado");
    const auto mov = u.Registro(
        QStringLiteral("select DIA_ABERTO, DATA_ATUAL from TB_ECF_MOVIMENTO where ID_MOVIMENTO = :T with lock"),
        {{"T", venda.Terminal}});
    // A missing day row is passed on as a closed day. Later lines read mov without testing it
    // again, so they rely on this call refusing that case.
    pedido.ValidarDiaAberto(mov && mov->Texto("DIA_ABERTO") == u"S");

    const TChaveLegada chave = LerChaveLegada(u, venda.ID);
    std::optional<TRegistro> cupom;
    // The coupon is looked up only when the legacy key belongs to the sale's own terminal.
    // Otherwise cupom stays empty and the movement is reported as absent.
    if (chave.Definida() && chave.ECF == venda.Terminal)
        cupom = u.Registro(QStringLiteral("select DT_MOVIMENTO from TB_CUPOM where ECF = :E and DT_EMISSAO = :D"),
                           {{"E", *chave.ECF}, {"D", chave.Emissao}});
    // Both dates must be present, or the request receives false and two invalid date-times. They
    // are passed at midnight, so only the day can make them differ.
    const bool temMovimento = cupom && !cupom->Nulo("DT_MOVIMENTO") && !mov->Nulo("DATA_ATUAL");
    pedido.ValidarMovimento(temMovimento,
                            temMovimento ? QDateTime(cupom->Data("DT_MOVIMENTO"), QTime(0, 0)) : QDateTime(),
                            temMovimento ? QDateTime(mov->Data("DATA_ATUAL"), QTime(0, 0)) : QDateTime());
    pedido.ValidarOutraVendaAberta(ExisteVendaAbertaNoTerminal(u, venda.Terminal, venda.ID));

    // The lock keeps other transactions from reserving or changing the queue row while its state,
    // attempts and documents are judged.
    const auto fila =
        u.Registro(QStringLiteral("select ID, ESTADO, TENTATIVAS, RESERVADA_ATE from TB_PDV_FISCAL_PENDENCIA "
                                  "where ID_VENDA = :V with lock"),
                   {{"V", venda.ID}});
    if (!fila) Conflito(u"Venda concluida sem pendencia fiscal");
    // The reservation is measured by the database server's clock, so a wrong clock on the terminal
    // cannot make a live one look expired. One held until 10:05 is active at 10:04 and no longer
    // active at exactly 10:05.
    const auto agora = u.Registro(QStringLiteral("select CURRENT_TIMESTAMP as AGORA from RDB$DATABASE"));
    const bool reservaAtiva =
        !fila->Nulo("RESERVADA_ATE") && fila->DataHora("RESERVADA_ATE") > agora->DataHora("AGORA");
    pedido.ValidarPendenciaFiscal(fila->Texto("ESTADO"), reservaAtiva);
    const QString pendencia = fila->Texto("ID");

    // The proof is sought only when the request closes a REST sale. For other reopenings ausencia
    // stays false, and the validations below receive it as such.
    const bool ausencia = pedido.EncerrarREST && AusenciaConfirmada(u, pendencia);

    // An attempt is uncertain unless it is a finished send marked NAO_ENVIADO or, for a REST
    // closing, a rejection on a rejected document; a null result falls on the uncertain side. Two
    // finished unsent attempts and one without a result give TOTAL 3 and INCERTAS 1. The coalesce
    // turns the null sum of no attempts into 0.
    const auto contagem = u.Registro(
        QStringLiteral("select count(*) as TOTAL, coalesce(sum(iif((T.ACAO = 'ENVIAR' and T.RESULTADO = 'NAO_ENVIADO' "
                       "and T.CONCLUIDA_EM is not null) or (:REST = 1 and T.RESULTADO = 'REJEITADO' "
                       "and D.ESTADO = 'REJEITADO'), 0, 1)), 0) as INCERTAS from TB_PDV_FISCAL_TENTATIVA T "
                       "join TB_PDV_FISCAL_DOCUMENTO D on D.ID = T.ID_DOCUMENTO where D.ID_PENDENCIA = :P"),
        {{"REST", pedido.EncerrarREST ? 1 : 0}, {"P", pendencia}});
    pedido.ValidarTentativasFiscais(contagem->Inteiro("TOTAL"), fila->Inteiro("TENTATIVAS"),
                                    contagem->Inteiro("INCERTAS"), ausencia);

    // Must be read before the last statement of this method clears CONCLUIDA_EM, as the reopening
    // record keeps the former conclusion time and the stored revision.
    const auto anterior =
        u.Registro(QStringLiteral("select REVISAO, CONCLUIDA_EM from TB_PDV_VENDA where ID = :V"), {{"V", venda.ID}});
    const QString reabertura = NovoID();
    u.Executar(
        QStringLiteral("insert into TB_PDV_REABERTURA (ID, ID_VENDA, CHAVE_COMANDO, REVISAO_ANTERIOR, "
                       "CONCLUIDA_ANTERIOR_EM, ID_OPERADOR, MOTIVO, DESTINO) values (:ID, :V, :K, :R, :C, :O, :M, "
                       ":DESTINO)"),
        {{"ID", reabertura},
         {"V", venda.ID},
         {"K", pedido.Chave},
         {"R", anterior->Inteiro("REVISAO")},
         {"C", anterior->Valor("CONCLUIDA_EM")},
         {"O", pedido.Operador},
         {"M", pedido.Motivo},
         {"DESTINO", pedido.EditarItens ? "EDICAO" : "PAGAMENTO"}});

    // Locks the queue row's documents before reading them.
    u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = ESTADO where ID_PENDENCIA = :P"),
               {{"P", pendencia}});
    const auto documentos = u.Linhas(
        QStringLiteral("select ID, ESTADO, REVISAO_VENDA, RECONSTRUIR, EMISSAO, INICIO_CONTINGENCIA, JUSTIFICATIVA, "
                       "CHAVE, DADOS_MONTAGEM, XML_PREPARADO, CSTAT, MENSAGEM, IMPRESSAO_OFFLINE_EM, XML_AUTORIZADO, "
                       "PROTOCOLO, AUTORIZADO_EM from TB_PDV_FISCAL_DOCUMENTO where ID_PENDENCIA = :P order by ID"),
        {{"P", pendencia}});
    // Once documents exist, the coupon's DFE fields must be emptied too, and exactly one coupon
    // has to match. A sale without a legacy key gives n = 0 and is refused; a sale without
    // documents leaves the coupon alone.
    if (!documentos.isEmpty()) {
        const int64_t n =
            chave.Definida()
                ? u.Executar(QStringLiteral("update TB_CUPOM set DFE_CHAVE = null, DFE_XML = null, "
                                            "DFE_STATUS = null, DFE_STATUS_MSG = null, DFE_PROTOCOLO = null, "
                                            "DFE_DTHRPROTOCOLO = null where ECF = :E and DT_EMISSAO = :D"),
                             {{"E", *chave.ECF}, {"D", chave.Emissao}})
                : 0;
        if (n != 1) Conflito(u"Cupom da reabertura nao encontrado");
    }
    for (const TRegistro& doc : documentos) {
        // Any one of the three is enough to mark the document as authorised, whatever its ESTADO
        // says.
        const bool autorizado =
            !doc.Texto("XML_AUTORIZADO").isEmpty() || !doc.Texto("PROTOCOLO").isEmpty() || !doc.Nulo("AUTORIZADO_EM");
        pedido.ValidarDocumentoFiscal(doc.Texto("ESTADO"), ausencia, !doc.Nulo("IMPRESSAO_OFFLINE_EM"), autorizado);
        // The draft has to be written before the reset below, which wipes the key, the assembly
        // data and the prepared XML from the document.
        u.Executar(QStringLiteral("insert into TB_PDV_FISCAL_RASCUNHO (ID, ID_DOCUMENTO, ID_REABERTURA, ESTADO, "
                                  "REVISAO_VENDA, RECONSTRUIR, EMISSAO, INICIO_CONTINGENCIA, JUSTIFICATIVA, CHAVE, "
                                  "DADOS_MONTAGEM, XML_PREPARADO, CSTAT, MENSAGEM) values (:ID, :DOC, :REAB, :ESTADO, "
                                  ":REVISAO, :RECONSTRUIR, :EMISSAO, :CONTINGENCIA, :JUSTIFICATIVA, :CHAVE, :MONTAGEM, "
                                  ":XML, :CSTAT, :MENSAGEM)"),
                   {{"ID", NovoID()},
                    {"DOC", doc.Texto("ID")},
                    {"REAB", reabertura},
                    {"ESTADO", doc.Valor("ESTADO")},
                    {"REVISAO", doc.Valor("REVISAO_VENDA")},
                    {"RECONSTRUIR", doc.Valor("RECONSTRUIR")},
                    {"EMISSAO", doc.Valor("EMISSAO")},
                    {"CONTINGENCIA", doc.Valor("INICIO_CONTINGENCIA")},
                    {"JUSTIFICATIVA", doc.Valor("JUSTIFICATIVA")},
                    {"CHAVE", doc.Valor("CHAVE")},
                    {"MONTAGEM", doc.Valor("DADOS_MONTAGEM")},
                    {"XML", doc.Valor("XML_PREPARADO")},
                    {"CSTAT", doc.Valor("CSTAT")},
                    {"MENSAGEM", doc.Valor("MENSAGEM")}});
        // Rejected documents, and the one proved absent, keep their state and contents. The others
        // return to RESERVADO with RECONSTRUIR set and without their old key or XML.
        if (doc.Texto("ESTADO") != u"REJEITADO" && !ausencia)
            u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'RESERVADO', RECONSTRUIR = 1, "
                                      "DADOS_MONTAGEM = '', CHAVE = null, XML_PREPARADO = null, CSTAT = null, "
                                      "MENSAGEM = null where ID = :ID"),
                       {{"ID", doc.Texto("ID")}});
    }

    // Raising VERSAO_RESERVA leaves whoever held an earlier reservation with a number that no
    // longer matches. The 1000 character limit covers the prefix and the reason together.
    u.Executar(
        QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'SUSPENSA', VERSAO_RESERVA = VERSAO_RESERVA + 1, "
                       "RESERVADA_POR = null, RESERVADA_ATE = null, ULTIMO_ERRO = :E where ID = :ID"),
        {{"E", (QStringLiteral("Venda reaberta antes do envio: ") + pedido.Motivo).left(1000)}, {"ID", pendencia}});
    u.Executar(QStringLiteral("update TB_PDV_VENDA set CONCLUIDA_EM = null where ID = :V"), {{"V", venda.ID}});
}

} // namespace Kestro::PDV::Vendas
