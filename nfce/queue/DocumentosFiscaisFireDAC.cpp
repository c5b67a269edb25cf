// The NFC-e documents of the fiscal store: creation with the next number,
// loading with the computed flags, the principal document, the prepared XML,
// the offline print start and the copy into the legacy coupon row.
#include <QRegularExpression>
#include <QUuid>
#include <cmath>

#include "foundation/core/Hash.h"
#include "foundation/database/ErroBanco.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/internal/ArmazenamentoFiscalInterno.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;
namespace E = EstadoDocumentoFiscal;

namespace {

// The aliases are part of the contract: a query using this list must call the document D and its
// queue row P. The sale's ID comes from P, since the document does not carry it.
const QString ColunasDocumento = QStringLiteral(
    "D.ID, D.ID_PENDENCIA, D.ID_ORIGINAL, D.CNPJ, P.ID_VENDA, D.ID_PERIODO_CONTINGENCIA, D.AMBIENTE, D.SERIE, "
    "D.NUMERO, D.CNF, D.TP_EMISSAO, D.EMISSAO, D.INICIO_CONTINGENCIA, D.JUSTIFICATIVA, D.ESTADO, D.DADOS_MONTAGEM, "
    "D.CHAVE, D.XML_PREPARADO, D.XML_AUTORIZADO, D.PROTOCOLO, D.MENSAGEM, D.CSTAT, D.RECONSTRUIR, D.REVISAO_VENDA, "
    "D.IMPRESSAO_OFFLINE_EM, D.IMPRESSAO_OFFLINE_CONF_EM");

// A null column becomes an invalid QDateTime, so "has not happened" can be tested with isValid().
QDateTime DataOuNada(const TRegistro& r, const char* coluna) {
    return r.Nulo(coluna) ? QDateTime() : r.DataHora(coluna);
}

// Copies stored columns only; the flags worked out from the attempts are filled in by Ler. A new
// field has to be added both here and in ColunasDocumento, because the values are fetched by
// column name.
TDocumentoFiscal DocumentoDaLinha(const TRegistro& r) {
    TDocumentoFiscal d;
    d.ID = r.Texto("ID");
    d.IDPendencia = r.Texto("ID_PENDENCIA");
    d.IDOriginal = r.Texto("ID_ORIGINAL");
    d.CNPJ = r.Texto("CNPJ");
    d.IDVenda = r.Texto("ID_VENDA");
    d.IDPeriodoContingencia = r.Texto("ID_PERIODO_CONTINGENCIA");
    d.Ambiente = r.Inteiro("AMBIENTE");
    d.Serie = r.Inteiro("SERIE");
    d.Numero = r.Inteiro("NUMERO");
    d.CNF = r.Inteiro("CNF");
    d.TipoEmissao = r.Inteiro("TP_EMISSAO");
    d.Emissao = DataOuNada(r, "EMISSAO");
    d.InicioContingencia = DataOuNada(r, "INICIO_CONTINGENCIA");
    d.Justificativa = r.Texto("JUSTIFICATIVA");
    d.Estado = r.Texto("ESTADO");
    d.DadosMontagem = r.Texto("DADOS_MONTAGEM");
    d.Chave = r.Texto("CHAVE");
    d.XMLPreparado = r.Texto("XML_PREPARADO");
    d.XMLAutorizado = r.Texto("XML_AUTORIZADO");
    d.Protocolo = r.Texto("PROTOCOLO");
    d.Mensagem = r.Texto("MENSAGEM");
    d.CStat = r.Inteiro("CSTAT");
    d.Reconstruir = r.Inteiro("RECONSTRUIR") == 1;
    d.RevisaoVenda = r.Inteiro("REVISAO_VENDA");
    d.ImpressaoOfflineEm = DataOuNada(r, "IMPRESSAO_OFFLINE_EM");
    d.ImpressaoOfflineConfirmadaEm = DataOuNada(r, "IMPRESSAO_OFFLINE_CONF_EM");
    return d;
}

// Characters [inicio, fim] of the key (1-based) as a number; -1 when not one.
int64_t NumeroDaChave(const QString& chave, int inicio, int fim) {
    bool ok = false;
    // Positions are 1-based and inclusive, as in the layout of the access key, while mid counts
    // from 0. Positions 23 to 25 become mid(22, 3), and "007" there gives 7.
    const int64_t v = chave.mid(inicio - 1, fim - inicio + 1).toLongLong(&ok);
    return ok ? v : -1;
}

} // namespace

// Loads one document and works out, from its attempts, the flags that decide what may be done
// next. Each flag is computed only for the emission type and state where it has a meaning, and
// otherwise keeps its initial value. Everything runs in the caller's unit, so changes made earlier
// in the same transaction are seen.
TDocumentoFiscal TArmazenamentoFiscalFireDAC::TImpl::Ler(TUnidadeTrabalho& u, const QString& id) {
    const auto linha = u.Registro(QStringLiteral("select ") + ColunasDocumento +
                                      QStringLiteral(" from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P "
                                                     "on P.ID = D.ID_PENDENCIA where D.ID = :ID"),
                                  {{"ID", id}});
    if (!linha)
        throw EDocumentoFiscal(QStringLiteral("Documento fiscal nao encontrado"));
    TDocumentoFiscal d = DocumentoDaLinha(*linha);

    if (d.TipoEmissao == TipoEmissaoNormal && d.Estado == E::Desconhecido && !d.XMLPreparado.isEmpty()) {
        // A send that failed locally because the certificate had expired.
        const auto envio = u.Registro(
            QStringLiteral("select T.MENSAGEM, T.XML_ENVIADO from TB_PDV_FISCAL_TENTATIVA T where T.ID_DOCUMENTO = :D "
                           "and T.ACAO = 'ENVIAR' and T.CONCLUIDA_EM is not null and T.RESULTADO = 'DESCONHECIDO' "
                           "and coalesce(T.CSTAT, 0) = 0 and coalesce(T.FALHA_COMUNICACAO, 0) = 0 "
                           "and coalesce(T.CODIGO_HTTP, 0) in (0, 200) and coalesce(T.CODIGO_INTERNO, 0) = 0 "
                           "and T.CHAVE_RETORNO = :K and coalesce(char_length(T.XML_RETORNO), 0) = 0 "
                           "and coalesce(T.PROTOCOLO_RETORNO, '') = '' and not exists (select 1 from "
                           "TB_PDV_FISCAL_TENTATIVA O where O.ID_DOCUMENTO = T.ID_DOCUMENTO and O.ACAO <> 'CONSULTAR' "
                           "and O.ID <> T.ID)"),
            {{"D", d.ID}, {"K", d.Chave}});
        if (envio) {
            const QString mensagem = envio->Texto("MENSAGEM");
            // The cause is recognised by the wording of the stored message, so a change in that
            // text turns the flag off. The XML sent must still be the one stored, otherwise the
            // failed send says nothing about the present XML.
            d.EnvioComCertificadoVencido =
                mensagem.startsWith(QStringLiteral("EKacDFeException: Data de Validade do Certificado")) &&
                mensagem.contains(QStringLiteral("expirou:")) && envio->Texto("XML_ENVIADO") == d.XMLPreparado;
        }
    }
    // Only answers for this document's own key, with a returned XML and without a communication or
    // internal failure, are counted. With a send at 10:00 and such answers at 09:50, 10:05 and
    // 10:10, the result is 2. Without any send the coalesce compares each query with its own
    // start, so all of them count.
    if (d.TipoEmissao == TipoEmissaoNormal && (d.Estado == E::Desconhecido || d.Estado == E::Transmitindo))
        // The conclusive "not found" answers since the latest send.
        d.ConsultasNaoLocalizadas =
            u.Registro(QStringLiteral("select count(*) from TB_PDV_FISCAL_TENTATIVA T where T.ID_DOCUMENTO = :D and "
                                      "T.ACAO = 'CONSULTAR' and T.RESULTADO = 'NAO_LOCALIZADO' and T.CSTAT = 217 and "
                                      "T.CONCLUIDA_EM is not null and T.CHAVE_RETORNO = :K and "
                                      "coalesce(char_length(T.XML_RETORNO), 0) > 0 and "
                                      "coalesce(T.FALHA_COMUNICACAO, 0) = 0 and "
                                      "coalesce(T.CODIGO_HTTP, 0) in (0, 200) and coalesce(T.CODIGO_INTERNO, 0) = 0 "
                                      "and T.INICIADA_EM >= coalesce((select max(E.INICIADA_EM) from "
                                      "TB_PDV_FISCAL_TENTATIVA E where E.ID_DOCUMENTO = T.ID_DOCUMENTO and E.ACAO = "
                                      "'ENVIAR'), T.INICIADA_EM)"),
                       {{"D", d.ID}, {"K", d.Chave}})
                ->Inteiro(0);
    // For an offline document only the very latest attempt matters: any newer attempt, of whatever
    // kind, replaces an earlier "not found". The reservation version and the ID break ties between
    // equal start times, so the choice is stable.
    if (d.TipoEmissao == TipoEmissaoOffline && d.Estado == E::Desconhecido && d.CStat == 217) {
        const auto ultima = u.Registro(
            QStringLiteral("select first 1 T.ACAO, T.RESULTADO, T.CSTAT, T.CONCLUIDA_EM, T.CHAVE_RETORNO, "
                           "coalesce(char_length(T.XML_RETORNO), 0) as TAMANHO_RETORNO, T.FALHA_COMUNICACAO, "
                           "T.CODIGO_HTTP, T.CODIGO_INTERNO from TB_PDV_FISCAL_TENTATIVA T where T.ID_DOCUMENTO = :D "
                           "order by T.INICIADA_EM desc, T.VERSAO_RESERVA desc, T.ID desc"),
            {{"D", d.ID}});
        // A document without attempts gives false. The answer must be finished, be for the same
        // key and contain a returned XML, so a query that broke off halfway does not confirm
        // anything.
        d.ConsultaNaoLocalizadaConfirmada =
            ultima && ultima->Texto("ACAO") == AcaoConsultar && ultima->Texto("RESULTADO") == u"NAO_LOCALIZADO" &&
            ultima->Inteiro("CSTAT") == 217 && !ultima->Nulo("CONCLUIDA_EM") &&
            ultima->Texto("CHAVE_RETORNO") == d.Chave && ultima->Inteiro("TAMANHO_RETORNO") > 0 &&
            ultima->Inteiro("FALHA_COMUNICACAO") == 0 &&
            (ultima->Inteiro("CODIGO_HTTP") == 0 || ultima->Inteiro("CODIGO_HTTP") == 200) &&
            ultima->Inteiro("CODIGO_INTERNO") == 0;
    }
    return d;
}

TDocumentoFiscal TArmazenamentoFiscalFireDAC::TImpl::LerDaPendencia(TUnidadeTrabalho& u, const TReservaFiscal& reserva,
                                                                    const QString& id) {
    // The reservation covers one queue row only. This check keeps its holder from reading or
    // changing a document of another row by passing the wrong ID.
    TDocumentoFiscal d = Ler(u, id);
    if (d.IDPendencia != reserva.IDPendencia)
        throw EReservaFiscal(QStringLiteral("Documento pertence a outra pendencia"));
    return d;
}

int TArmazenamentoFiscalFireDAC::TImpl::RevisaoVenda(TUnidadeTrabalho& u, const QString& venda) {
    const auto r = u.Registro(QStringLiteral("select REVISAO from TB_PDV_VENDA where ID = :V"), {{"V", venda}});
    // A missing sale gives -1 and not 0, so that it is not mistaken for a sale at revision 0 when
    // callers compare the result with a document's revision.
    return r ? r->Inteiro(0) : -1;
}

// True as soon as a document names this one as its original, whatever the state of that
// substitute.
bool TArmazenamentoFiscalFireDAC::TImpl::Substituido(TUnidadeTrabalho& u, const QString& idDocumento) {
    return u
        .Registro(QStringLiteral("select first 1 1 from TB_PDV_FISCAL_DOCUMENTO where ID_ORIGINAL = :D"),
                  {{"D", idDocumento}})
        .has_value();
}

// Looks at the whole history of attempts, so a later, different answer does not take the duplicity
// away.
bool TArmazenamentoFiscalFireDAC::TImpl::TemDuplicidade(TUnidadeTrabalho& u, const QString& idDocumento) {
    return u
        .Registro(QStringLiteral("select first 1 1 from TB_PDV_FISCAL_TENTATIVA where ID_DOCUMENTO = :D "
                                 "and CSTAT in (204, 539)"),
                  {{"D", idDocumento}})
        .has_value();
}

TDocumentoFiscal TArmazenamentoFiscalFireDAC::CarregarDocumento(const QString& id) {
    // Needs no reservation, so the document may change right after it was read. Code that goes on
    // to write must load it again inside its reservation, as the methods below do.
    return FImpl->Leitura([&](TUnidadeTrabalho& u) { return FImpl->Ler(u, id); });
}

bool TArmazenamentoFiscalFireDAC::TemDuplicidade(const QString& idDocumento) {
    return FImpl->Leitura([&](TUnidadeTrabalho& u) { return FImpl->TemDuplicidade(u, idDocumento); });
}

TDocumentoFiscal TArmazenamentoFiscalFireDAC::DocumentoPrincipal(const TReservaFiscal& reserva) {
    TDocumentoFiscal d;
    FImpl->ComReservaLeitura(reserva, [&](TUnidadeTrabalho& u) {
        // The highest emission type comes first, which puts an offline substitute (9) before the
        // normal original (1). A substitute without effect is ranked 0, so the original is chosen
        // again.
        const auto id =
            u.Registro(QStringLiteral("select first 1 D.ID from TB_PDV_FISCAL_DOCUMENTO D where D.ID_PENDENCIA = :P "
                                      "order by case when ") +
                           SubstitutaSemEfeito(u"D") + QStringLiteral(" then 0 else D.TP_EMISSAO end desc"),
                       {{"P", reserva.IDPendencia}});
        // A queue row without documents is no error here: the caller gets an empty record,
        // recognisable by its empty ID.
        if (id)
            d = FImpl->Ler(u, id->Texto(0));
    });
    return d;
}

// Works from the sale alone, without a reservation, in a short read-only transaction of its own.
QString TArmazenamentoFiscalFireDAC::LocalizarDocumentoPrincipalDaVenda(TConexao& conexao, const QString& venda) {
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    // Two rows are enough to tell a single current document from an ambiguous case, so the query
    // stops there. Exactly one row is accepted; choosing one of two silently could show the wrong
    // document.
    const auto linhas = u.Linhas(
        QStringLiteral("select first 2 D.ID from TB_PDV_FISCAL_PENDENCIA P left join TB_PDV_FISCAL_DOCUMENTO D on "
                       "D.ID_PENDENCIA = P.ID where P.ID_VENDA = :V and D.ID is not null and ") +
            DocumentoCorrente(u"D"),
        {{"V", venda}});
    if (linhas.isEmpty())
        throw EDocumentoFiscal(QStringLiteral("Venda sem documento fiscal preparado"));
    if (linhas.size() > 1)
        throw EDocumentoFiscal(QStringLiteral("Documento principal ambiguo"));
    return linhas.first().Texto(0);
}

// Returns the document of this queue row and emission type, creating it with the next number only
// when there is none. Calling it again after a failure is therefore possible without using up a
// second number. An existing draft marked for rebuilding gets the new assembly data but keeps its
// number.
TDocumentoFiscal TArmazenamentoFiscalFireDAC::ObterOuCriarDocumento(const TReservaFiscal& reserva,
                                                                    const TNovoDocumentoFiscal& novo) {
    // What can be judged from the arguments alone is checked before the reservation and the
    // database transaction come into play.
    ValidarIdentidadeNumeracao(novo.CNPJ, novo.Ambiente, novo.Serie);
    if ((novo.TipoEmissao != TipoEmissaoNormal && novo.TipoEmissao != TipoEmissaoOffline) || !novo.Emissao.isValid() ||
        novo.DadosMontagem.trimmed().isEmpty())
        throw EDocumentoFiscal(QStringLiteral("Dados de montagem incompletos"));
    const bool offline = novo.TipoEmissao == TipoEmissaoOffline;
    // The minimum of 15 characters is measured without surrounding blanks, the maximum of 256 with
    // them. Ten letters padded with ten spaces are refused, although the text is 20 characters
    // long.
    if (offline && (!novo.InicioContingencia.isValid() || novo.Justificativa.trimmed().size() < 15 ||
                    novo.Justificativa.size() > 256))
        throw EDocumentoFiscal(QStringLiteral("Contingencia exige inicio e justificativa"));

    TDocumentoFiscal resultado;
    FImpl->ComReserva(reserva, "fila.obter_documento", [&](TUnidadeTrabalho& u) {
        // A document tied to a contingency period must repeat the data of that period, since both
        // describe the same event. CNPJ, environment and series must match for either emission
        // type; start and reason only for an offline one. A start that differs by 1 ms is
        // accepted, 2 ms is not.
        if (!novo.IDPeriodoContingencia.isEmpty()) {
            const auto periodo = u.Registro(
                QStringLiteral("select CNPJ, AMBIENTE, SERIE, INICIO, MOTIVO from TB_PDV_CONTINGENCIA where ID = :ID"),
                {{"ID", novo.IDPeriodoContingencia}});
            if (!periodo || periodo->Texto("CNPJ") != novo.CNPJ || periodo->Inteiro("AMBIENTE") != novo.Ambiente ||
                periodo->Inteiro("SERIE") != novo.Serie)
                throw EDocumentoFiscal(QStringLiteral("Periodo de contingencia pertence a outra identidade fiscal"));
            // 2E-8 of a day, as the period's start is compared.
            if (offline && (std::llabs(periodo->DataHora("INICIO").msecsTo(novo.InicioContingencia)) > 1 ||
                            periodo->Texto("MOTIVO") != novo.Justificativa))
                throw EDocumentoFiscal(QStringLiteral("Inicio ou justificativa divergem do periodo persistido"));
        }
        // The assembly data was built from the sale before this transaction. If the sale has
        // changed since, the document would state old items or amounts, so the caller has to build
        // it again.
        if (FImpl->RevisaoVenda(u, reserva.IDVenda) != novo.RevisaoVenda)
            throw EDocumentoFiscal(
                QStringLiteral("Contexto fiscal pertence a outra revisao comercial; atualize os dados da venda"));

        const auto existente =
            u.Registro(QStringLiteral("select ID from TB_PDV_FISCAL_DOCUMENTO where ID_PENDENCIA = :P "
                                      "and TP_EMISSAO = :TP"),
                       {{"P", reserva.IDPendencia}, {"TP", novo.TipoEmissao}});
        if (existente) {
            TDocumentoFiscal d = FImpl->Ler(u, existente->Texto(0));
            // The number was taken from the sequence of this CNPJ, environment and series, so an
            // existing document cannot move to another identity, original or period.
            if (d.CNPJ != novo.CNPJ || d.Ambiente != novo.Ambiente || d.Serie != novo.Serie ||
                d.IDOriginal != novo.IDOriginal || d.IDPeriodoContingencia != novo.IDPeriodoContingencia)
                throw EDocumentoFiscal(QStringLiteral("Tentativa de trocar identidade de documento existente"));
            // Without the rebuild mark the stored document is returned as it is, and the assembly
            // data in novo is ignored. This is the normal path of a repeated call.
            if (!d.Reconstruir) {
                resultado = d;
                return;
            }
            // Rebuilding changes the content under the same number, so it is allowed only while
            // nothing has been made from the old content: no prepared XML and no offline print
            // begun.
            if (d.Estado != E::Reservado || !d.XMLPreparado.isEmpty() || d.ImpressaoOfflineEm.isValid())
                throw EDocumentoFiscal(QStringLiteral("Rascunho nao permite reconstruir"));
            // The one kind of attempt that does not stand in the way is a finished send recorded
            // as NAO_ENVIADO. An open send or any query blocks the rebuild.
            if (u.Registro(
                    QStringLiteral("select first 1 1 from TB_PDV_FISCAL_TENTATIVA where ID_DOCUMENTO = :D and not "
                                   "(ACAO = 'ENVIAR' and CONCLUIDA_EM is not null and RESULTADO = 'NAO_ENVIADO')"),
                    {{"D", d.ID}}))
                throw EDocumentoFiscal(QStringLiteral("Documento com tentativa nao permite reconstruir"));
            // Number, CNF and emission type stay as reserved. Clearing RECONSTRUIR in the same
            // update makes the next call return this document instead of rebuilding it again.
            u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set DADOS_MONTAGEM = :M, EMISSAO = :E, "
                                      "INICIO_CONTINGENCIA = :IC, JUSTIFICATIVA = :J, REVISAO_VENDA = :R, "
                                      "RECONSTRUIR = 0 where ID = :ID"),
                       {{"M", novo.DadosMontagem},
                        {"E", novo.Emissao},
                        {"IC", offline ? TValor(novo.InicioContingencia) : TValor()},
                        {"J", novo.Justificativa},
                        {"R", novo.RevisaoVenda},
                        {"ID", d.ID}});
            // The coupon row is refreshed in the same transaction, and the document is read again
            // so that the result shows the stored values and not the ones loaded before the
            // update.
            FImpl->ProjetarDocumentoNoCupom(u, d.ID);
            resultado = FImpl->Ler(u, d.ID);
            return;
        }

        // A second document for the queue row is accepted only as the offline substitute of a
        // normal original with the same identity that is not authorised, cancelled or regularised.
        // Without a named original, the queue row must have no document at all, of either type.
        if (!novo.IDOriginal.isEmpty()) {
            const TDocumentoFiscal original = FImpl->LerDaPendencia(u, reserva, novo.IDOriginal);
            if (!offline || original.TipoEmissao != TipoEmissaoNormal || original.CNPJ != novo.CNPJ ||
                original.Serie != novo.Serie || original.Ambiente != novo.Ambiente ||
                original.Estado == E::Autorizado || original.Estado == E::Cancelado ||
                original.Estado == E::Regularizado)
                throw EDocumentoFiscal(QStringLiteral("Documento original nao permite substituicao em contingencia"));
            // These cases concern the original itself and have to be settled on it; a substitute
            // would leave the rejected or duplicated number open beside a second document for the
            // same sale.
            if (original.Estado == E::Rejeitado || FImpl->TemDuplicidade(u, original.ID))
                throw EDocumentoFiscal(QStringLiteral(
                    "Rejeicao ou duplicidade exige tratamento da nota original, sem substituicao offline"));
        } else if (u.Registro(QStringLiteral("select first 1 1 from TB_PDV_FISCAL_DOCUMENTO where ID_PENDENCIA = :P"),
                              {{"P", reserva.IDPendencia}})) {
            throw EDocumentoFiscal(QStringLiteral("Documento adicional exige vinculo com o original"));
        }

        // The number is consumed only together with its document: both
        // commit in this transaction or neither does.
        if (u.Executar(QStringLiteral("update TB_PDV_FISCAL_NUMERACAO set ULTIMO_NUMERO = ULTIMO_NUMERO + 1 "
                                      "where CNPJ = :CNPJ and AMBIENTE = :AMB and SERIE = :SERIE "
                                      "and ULTIMO_NUMERO < 999999999"),
                       {{"CNPJ", novo.CNPJ}, {"AMB", novo.Ambiente}, {"SERIE", novo.Serie}}) != 1)
            throw EDocumentoFiscal(QStringLiteral("Numeracao nao inicializada ou esgotada"));
        // The update above keeps the sequence row locked until the transaction ends, so this reads
        // the document's own increment: a last number of 41 became 42, and 42 is used. The row is
        // known to exist because exactly one was updated.
        const int numero = u.Registro(QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO "
                                                     "where CNPJ = :CNPJ and AMBIENTE = :AMB and SERIE = :SERIE"),
                                      {{"CNPJ", novo.CNPJ}, {"AMB", novo.Ambiente}, {"SERIE", novo.Serie}})
                               ->Inteiro(0);
        const QString id = NovoIdentificadorFiscal();
        // The remainder lies between 0 and 99999998, so adding 1 gives 1 to 99999999. That is
        // never zero and fits the eight digits of the key.
        const int cnf = int(QUuid::createUuid().data1 % 99999999u) + 1;
        // The state is not among the columns and is left to the database. A missing original or
        // period is stored as null rather than as empty text, so that it does not look like a
        // reference to a record.
        u.Executar(QStringLiteral("insert into TB_PDV_FISCAL_DOCUMENTO (ID, ID_PENDENCIA, ID_ORIGINAL, CNPJ, AMBIENTE, "
                                  "SERIE, NUMERO, CNF, TP_EMISSAO, EMISSAO, INICIO_CONTINGENCIA, JUSTIFICATIVA, "
                                  "DADOS_MONTAGEM, REVISAO_VENDA, ID_PERIODO_CONTINGENCIA) values (:ID, :P, :O, :CNPJ, "
                                  ":AMB, :SERIE, :NUM, :CNF, :TP, :E, :IC, :J, :M, :R, :PER)"),
                   {{"ID", id},
                    {"P", reserva.IDPendencia},
                    {"O", novo.IDOriginal.isEmpty() ? TValor() : TValor(novo.IDOriginal)},
                    {"CNPJ", novo.CNPJ},
                    {"AMB", novo.Ambiente},
                    {"SERIE", novo.Serie},
                    {"NUM", numero},
                    {"CNF", cnf},
                    {"TP", novo.TipoEmissao},
                    {"E", novo.Emissao},
                    {"IC", offline ? TValor(novo.InicioContingencia) : TValor()},
                    {"J", novo.Justificativa},
                    {"M", novo.DadosMontagem},
                    {"R", novo.RevisaoVenda},
                    {"PER", novo.IDPeriodoContingencia.isEmpty() ? TValor() : TValor(novo.IDPeriodoContingencia)}});
        FImpl->ProjetarDocumentoNoCupom(u, id);
        // An offline document has 24 hours from its emission to be transmitted: one issued at
        // 14:30 is due by 14:30 the next day. The deadline is kept on the queue row, not on the
        // document.
        if (offline)
            u.Executar(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PRAZO_TRANSMISSAO = :PRAZO where ID = :P"),
                       {{"PRAZO", novo.Emissao.addSecs(24 * 3600)}, {"P", reserva.IDPendencia}});
        resultado = FImpl->Ler(u, id);
    });
    return resultado;
}

// Records that printing of the offline document has begun. From then on the document can no longer
// be rebuilt, and replacing its XML makes the print uncertain.
void TArmazenamentoFiscalFireDAC::IniciarImpressaoOffline(const TReservaFiscal& reserva, const QString& idDocumento) {
    FImpl->ComReserva(reserva, "fila.iniciar_impressao_offline", [&](TUnidadeTrabalho& u) {
        const TDocumentoFiscal d = FImpl->LerDaPendencia(u, reserva, idDocumento);
        if (d.TipoEmissao != TipoEmissaoOffline || d.Estado != E::Preparado || d.Reconstruir ||
            d.XMLPreparado.isEmpty())
            throw EDocumentoFiscal(QStringLiteral("Contingencia nao esta preparada para impressao"));
        // The paper goes to the customer, so it must show the sale as it is now and not an earlier
        // revision.
        if (FImpl->RevisaoVenda(u, reserva.IDVenda) != d.RevisaoVenda)
            throw EDocumentoFiscal(QStringLiteral("Contingencia nao representa a revisao comercial atual"));
        // The condition on null keeps the time of the first start. A repeated call updates no row
        // and is not treated as an error.
        u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set IMPRESSAO_OFFLINE_EM = current_timestamp "
                                  "where ID = :D and IMPRESSAO_OFFLINE_EM is null"),
                   {{"D", idDocumento}});
    });
}

void TArmazenamentoFiscalFireDAC::GravarXMLPreparado(const TReservaFiscal& reserva, const QString& idDocumento,
                                                     const QString& chave, const QString& xml) {
    FImpl->ComReserva(reserva, "fila.gravar_xml_preparado", [&](TUnidadeTrabalho& u) {
        // The order of the two texts differs: this method receives the key before the XML, while
        // AplicarXMLPreparado takes the XML before the key. Both are QString, so swapping them
        // still compiles. The false keeps the state check in force.
        FImpl->AplicarXMLPreparado(u, reserva, idDocumento, false, xml, chave);
    });
}

// Stores key and XML and moves the document to PREPARADO, after checking that the key belongs to
// the reserved number. permitirSubstituirIncerto lifts only the check of the state; the key, the
// revision and the identity are tested in any case. It runs in the caller's transaction, so an
// exception leaves it to the caller's unit to undo.
void TArmazenamentoFiscalFireDAC::TImpl::AplicarXMLPreparado(TUnidadeTrabalho& u, const TReservaFiscal& reserva,
                                                             const QString& idDocumento, bool permitirSubstituirIncerto,
                                                             const QString& xml, const QString& chave) {
    const TDocumentoFiscal d = LerDaPendencia(u, reserva, idDocumento);
    if (d.Reconstruir)
        throw EDocumentoFiscal(QStringLiteral("Reconstrua o snapshot antes de preparar XML"));
    if (RevisaoVenda(u, reserva.IDVenda) != d.RevisaoVenda)
        throw EDocumentoFiscal(QStringLiteral("Snapshot nao representa a revisao comercial atual"));
    // Repeating the same key and XML succeeds without writing, whatever the state. This has to
    // come before the state check, which would refuse a document that is already prepared.
    if (chave == d.Chave && xml == d.XMLPreparado && !xml.isEmpty())
        return;
    // Putting back an XML is meant for a document that was never tried. A single recorded attempt,
    // even a query, is enough to refuse it, because the earlier XML may already have been used.
    const bool reporAusente = d.PodeReporXMLPreparado();
    if (reporAusente &&
        u.Registro(QStringLiteral("select first 1 1 from TB_PDV_FISCAL_TENTATIVA where ID_DOCUMENTO = :D"),
                   {{"D", d.ID}}))
        throw EDocumentoFiscal(
            QStringLiteral("Documento tem tentativa anterior; confira a situacao fiscal antes de reconstruir"));
    if (d.Estado != E::Reservado && d.Estado != E::Rejeitado && !reporAusente && !permitirSubstituirIncerto)
        throw EDocumentoFiscal(QStringLiteral("XML ja preparado ou com envio iniciado nao pode ser substituido"));
    // Once stored, the key stays for good: a corrected XML is the same document with the same
    // number. Only a document without a key takes a new one.
    if (!d.Chave.isEmpty() && chave != d.Chave)
        throw EDocumentoFiscal(QStringLiteral("Correcao deve preservar a chave fiscal original"));
    if (chave.size() != 44 || xml.trimmed().isEmpty())
        throw EDocumentoFiscal(QStringLiteral("Chave ou XML preparado invalido"));
    // Tested before the parts are taken out below, so that each of them is a plain number and
    // NumeroDaChave does not return -1.
    if (!SomenteDigitos(chave))
        throw EDocumentoFiscal(QStringLiteral("Chave deve conter somente digitos"));
    // Compares the parts of the key with the reserved row: CNPJ in positions 7 to 20, series in 23
    // to 25, number in 26 to 34, emission type in 35 and CNF in 36 to 43. Series 1 and number 42
    // appear as "001" and "000000042". The month in the key must also agree with the emission
    // date.
    if (chave.mid(6, 14) != d.CNPJ || NumeroDaChave(chave, 23, 25) != d.Serie ||
        NumeroDaChave(chave, 26, 34) != d.Numero || NumeroDaChave(chave, 35, 35) != d.TipoEmissao ||
        NumeroDaChave(chave, 36, 43) != d.CNF || !NFe::MesDaChaveConfere(chave, d.Emissao))
        throw EDocumentoFiscal(QStringLiteral("Chave diverge da identidade reservada"));

    // An earlier rejection is overwritten by PREPARADO here. The local copy d still holds the
    // values from before, and the print check below relies on that copy.
    u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'PREPARADO', CHAVE = :K, XML_PREPARADO = :X "
                              "where ID = :D"),
               {{"K", chave}, {"X", xml}, {"D", d.ID}});
    if (d.TipoEmissao == TipoEmissaoOffline && d.ImpressaoOfflineEm.isValid()) {
        // What was printed no longer matches the stored XML.
        u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set IMPRESSAO_OFFLINE_CONF_EM = null where ID = :D"),
                   {{"D", d.ID}});
        // The existing print row becomes INCERTA instead of being queued again, so that a new copy
        // is printed only on an explicit request. Its reservation ends and its version goes up in
        // the same update.
        u.Executar(QStringLiteral("update TB_PDV_FISCAL_IMPRESSAO set ESTADO = 'INCERTA', VERSAO = VERSAO + 1, "
                                  "RESERVADA_ATE = null, ULTIMO_ERRO = 'XML offline corrigido; reimpressao explicita "
                                  "necessaria' where ID_DOCUMENTO = :D"),
                   {{"D", d.ID}});
    }
    // The projection reads the document from the database, so it has to follow the update to carry
    // the new key and XML.
    ProjetarDocumentoNoCupom(u, d.ID);
    // Creates the contingency print row the first time. RDB$DATABASE is Firebird's one-row table,
    // which makes this an insert with a condition: an existing row, including one just marked
    // INCERTA, is left alone.
    if (d.TipoEmissao == TipoEmissaoOffline)
        u.Executar(QStringLiteral("insert into TB_PDV_FISCAL_IMPRESSAO (ID_DOCUMENTO, TIPO) select :D, 'CONTINGENCIA' "
                                  "from RDB$DATABASE where not exists (select 1 from TB_PDV_FISCAL_IMPRESSAO "
                                  "where ID_DOCUMENTO = :D)"),
                   {{"D", d.ID}});
}

void TArmazenamentoFiscalFireDAC::TImpl::ProjetarDocumentoNoCupom(TUnidadeTrabalho& u, const QString& idDocumento) {
    // The work is in a free function so that code with only a unit of work, and no store object,
    // can project a document too.
    ProjetarDocumentoFiscalNoCupom(u, idDocumento);
}

void ProjetarDocumentoFiscalNoCupom(TUnidadeTrabalho& u, const QString& idDocumento) {
    // The coupon is a copy of the document, so both must be committed or undone together; outside
    // a transaction they could drift apart.
    if (!u.Ativa())
        throw EDocumentoFiscal(QStringLiteral("Projecao fiscal exige transacao"));
    // The authorised XML is preferred and the prepared one is used until it exists. SUBSTITUIDO is
    // 1 for a document that is no longer the current one and null otherwise, as the case has no
    // else branch.
    const auto linha = u.Registro(
        QStringLiteral("select D.TP_EMISSAO, D.SERIE, D.NUMERO, D.CHAVE, coalesce(D.XML_AUTORIZADO, D.XML_PREPARADO) "
                       "as XML, D.CSTAT, D.MENSAGEM, D.PROTOCOLO, D.ESTADO, D.AUTORIZADO_EM, V.LEGADO_ECF, "
                       "V.LEGADO_EMISSAO, case when not ") +
            DocumentoCorrente(u"D") +
            QStringLiteral(" then 1 end as SUBSTITUIDO from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P "
                           "on P.ID = D.ID_PENDENCIA join TB_PDV_VENDA V on V.ID = P.ID_VENDA where D.ID = :D"),
        {{"D", idDocumento}});
    if (!linha)
        throw EDocumentoFiscal(QStringLiteral("Documento sem venda para projecao"));
    if (!linha->Nulo("SUBSTITUIDO"))
        return; // the coupon shows the document the sale stands on
    // Emitter and emission time together identify the legacy coupon. With both missing the sale
    // has no coupon and there is nothing to copy; with only one of them the link is broken, and
    // going on could miss the row or hit a wrong one.
    const bool semEcf = linha->Nulo("LEGADO_ECF"), semEmissao = linha->Nulo("LEGADO_EMISSAO");
    if (semEcf && semEmissao)
        return;
    if (semEcf || semEmissao)
        throw EDocumentoFiscal(QStringLiteral("Vinculo do cupom incompleto"));
    // The protocol time is copied only for an authorised document and is null in any other state.
    // The message is cut to 300 characters for the coupon. Exactly one coupon must be updated;
    // otherwise the exception keeps the document from being changed without its coupon.
    const bool autorizado = linha->Texto("ESTADO") == E::Autorizado;
    // The coupon changed: the back-office exchange must send it again.
    if (u.Executar(QStringLiteral("update TB_CUPOM set DFE_MODELO = 65, DFE_SERIE = :SERIE, DFE_NUMERO = :NUM, "
                                  "DFE_CHAVE = :K, DFE_XML = :X, DFE_STATUS = :CSTAT, DFE_STATUS_MSG = :MSG, "
                                  "DFE_PROTOCOLO = :PROT, DFE_DTHRPROTOCOLO = :DTPROT, DFE_NFCE_OFFLINE = :OFF, "
                                  "ENVIADO = 'N', SINCRONIZADO = 'N' where ECF = :ECF and DT_EMISSAO = :EMISSAO"),
                   {{"SERIE", linha->Valor("SERIE")},
                    {"NUM", linha->Valor("NUMERO")},
                    {"K", linha->Valor("CHAVE")},
                    {"X", linha->Valor("XML")},
                    {"CSTAT", linha->Valor("CSTAT")},
                    {"MSG", Cortar(linha->Texto("MENSAGEM"), 300)},
                    {"PROT", linha->Valor("PROTOCOLO")},
                    {"DTPROT", autorizado ? linha->Valor("AUTORIZADO_EM") : TValor()},
                    {"OFF", linha->Inteiro("TP_EMISSAO") == TipoEmissaoOffline ? "S" : "N"},
                    {"ECF", linha->Valor("LEGADO_ECF")},
                    {"EMISSAO", linha->Valor("LEGADO_EMISSAO")}}) != 1)
        throw EDocumentoFiscal(QStringLiteral("Cupom da projecao fiscal nao encontrado"));
}

// Puts a rejected document back to PREPARADO with its XML unchanged, after a query has shown that
// the key is not registered. The caller passes the document as it saw it and the ID of that query;
// both are checked again inside the reservation, and the step is recorded in
// TB_PDV_FISCAL_CORRECAO.
void TArmazenamentoFiscalFireDAC::PrepararReenvio(const TReservaFiscal& reserva, const TDocumentoFiscal& documento,
                                                  const QString& idConsulta) {
    // Takes the operator's number out of the worker's name: "OP12-X" gives 12, while "OP0-X" and
    // "OP012-X" do not match. At most nine digits are accepted, so the value fits an int.
    static const QRegularExpression operadorDoTrabalhador(QStringLiteral("^OP([1-9][0-9]{0,8})-"));
    // The queue's own regularisation has no operator: the query's worker tells it apart.
    const QRegularExpressionMatch operador = operadorDoTrabalhador.match(reserva.Trabalhador);
    const BancoDados::TValor codigoOperador =
        operador.hasMatch() ? BancoDados::TValor(operador.captured(1).toInt()) : BancoDados::TValor();
    FImpl->ComReserva(reserva, "fila.preparar_reenvio", [&](TUnidadeTrabalho& u) {
        // Changes no value, but the update locks the document row until the transaction ends. It
        // must come before the reading, so that what is checked below is still true when the state
        // is changed.
        u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = ESTADO where ID = :D"),
                   {{"D", documento.ID}});
        const TDocumentoFiscal d = FImpl->LerDaPendencia(u, reserva, documento.ID);
        const QString mudou = QStringLiteral("Documento mudou desde a consulta; consulte a NFC-e novamente");
        // Only a normal document rejected with 297 or 656 qualifies, and it must have no protocol
        // and no authorised XML. Comparing XML and key with the caller's copy makes sure that the
        // decision was taken on the document as it is now.
        if (d.Estado != E::Rejeitado || (d.CStat != 297 && d.CStat != 656) || d.TipoEmissao != TipoEmissaoNormal ||
            d.Reconstruir || !d.Protocolo.isEmpty() || !d.XMLAutorizado.isEmpty() || d.XMLPreparado.isEmpty() ||
            d.XMLPreparado != documento.XMLPreparado || d.Chave != documento.Chave || d.Chave.size() != 44)
            throw EDocumentoFiscal(mudou);
        if (FImpl->TemDuplicidade(u, d.ID))
            throw EDocumentoFiscal(QStringLiteral("Duplicidade exige reconciliacao antes do reenvio"));
        // The attempt is looked up by its own ID and by the document, so a query made for another
        // document is not accepted. It must be finished and have answered 217 for this same key.
        const auto t = u.Registro(
            QStringLiteral("select ACAO, RESULTADO, CSTAT, CONCLUIDA_EM, CHAVE_RETORNO from TB_PDV_FISCAL_TENTATIVA "
                           "where ID = :T and ID_DOCUMENTO = :D"),
            {{"T", idConsulta}, {"D", d.ID}});
        if (!t || t->Texto("ACAO") != AcaoConsultar || t->Texto("RESULTADO") != u"NAO_LOCALIZADO" ||
            t->Inteiro("CSTAT") != 217 || t->Nulo("CONCLUIDA_EM") || t->Texto("CHAVE_RETORNO") != d.Chave)
            throw EDocumentoFiscal(QStringLiteral("Reenvio exige consulta conclusiva 217 da mesma chave"));
        // The query must be the last thing that happened. For a query from 10:00 to 10:02, a send
        // that ran from 09:58 to 10:03 blocks the resend because it ended later; a query from
        // 09:50 to 09:51 does not.
        if (u.Registro(QStringLiteral("select first 1 1 from TB_PDV_FISCAL_TENTATIVA X, TB_PDV_FISCAL_TENTATIVA T "
                                      "where T.ID = :T and X.ID_DOCUMENTO = :D and X.ID <> T.ID and "
                                      "(X.INICIADA_EM >= T.INICIADA_EM or X.CONCLUIDA_EM >= T.CONCLUIDA_EM)"),
                       {{"T", idConsulta}, {"D", d.ID}}))
            throw EDocumentoFiscal(mudou);
        // The state is tested once more in the update itself, and a count other than 1 is reported
        // as a changed document.
        if (u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'PREPARADO' where ID = :D and "
                                      "ESTADO = 'REJEITADO'"),
                       {{"D", d.ID}}) != 1)
            throw EDocumentoFiscal(mudou);
        // The XML is sent again byte for byte, so the previous and the corrected columns receive
        // the same text and the same hash. The row thus documents who allowed the resend and on
        // which query, not a change of content.
        const QString hash = Sha256Hex(d.XMLPreparado.toUtf8());
        u.Executar(
            QStringLiteral("insert into TB_PDV_FISCAL_CORRECAO (ID, ID_DOCUMENTO, ID_CONSULTA, OPERADOR, MOTIVO, "
                           "CHAVE, CSTAT_REJEICAO, XML_ANTERIOR, XML_CORRIGIDO, HASH_ANTERIOR, HASH_CORRIGIDO) "
                           "values (:I, :D, :T, :O, :M, :K, :S, :XA, :XC, :HA, :HC)"),
            {{"I", NovoIdentificadorFiscal()},
             {"D", d.ID},
             {"T", idConsulta},
             {"O", codigoOperador},
             {"M", QStringLiteral("Reenvio do mesmo XML apos consulta 217 auditada (rejeicao %1)").arg(d.CStat)},
             {"K", d.Chave},
             {"S", d.CStat},
             {"XA", d.XMLPreparado},
             {"XC", d.XMLPreparado},
             {"HA", hash},
             {"HC", hash}});
    });
}

} // namespace Kestro::PDV::Fiscal
