/*
 * Reads numbering decisions and stores the voiding XML prepared for them. Both loading functions
 * share one reader, which can also lock the decision row first. Storing goes through that reader
 * twice: once unlocked to find the queue row, then, with the queue row locked, once more with the
 * decision locked, and only this second reading is judged. The checks and the update run in one
 * transaction, so a refusal leaves the decision as it was.
 */
#include "nfce/queue/DecisoesNumeracao.h"

#include "foundation/core/RelogioPrograma.h"
#include "nfce/emission/RegrasInutilizacao.h"
#include "nfce/queue/internal/ArmazenamentoFiscalInterno.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

namespace {

// Declared ahead because the loading overload below calls it before its definition.
TPedidoInutilizacaoNFCe Ler(TUnidadeTrabalho& u, const QString& id, bool travar);

} // namespace

TPedidoInutilizacaoNFCe CarregarDecisaoNumeracao(TUnidadeTrabalho& unidade, const QString& idDocumento) {
    return Ler(unidade, idDocumento, false);
}

namespace {

// With travar the decision row stays locked until the unit's transaction ends. The lock needs a
// select of its own, as Firebird does not accept "with lock" on a join; the joined select after it
// then reads the row under that lock.
TPedidoInutilizacaoNFCe Ler(TUnidadeTrabalho& u, const QString& id, bool travar) {
    TPedidoInutilizacaoNFCe p;
    if (travar)
        u.Registro(QStringLiteral("select ID_DOCUMENTO from TB_PDV_REG_NUMERACAO where ID_DOCUMENTO = :D with lock"),
                   {{"D", id}});
    const auto r = u.Registro(
        QStringLiteral("select R.ID_DOCUMENTO, R.ID_SUBSTITUTA, R.ID_CONSULTA, D.ID_PENDENCIA, R.CNPJ, R.UF, "
                       "R.CHAVE_ORIGINAL, R.CHAVE_SUBSTITUTA, R.ACAO, R.ESTADO, R.JUSTIFICATIVA, R.XML_PREPARADO, "
                       "R.AMBIENTE, R.ANO, R.SERIE, R.NUMERO, R.DECIDIDA_EM from TB_PDV_REG_NUMERACAO R join "
                       "TB_PDV_FISCAL_DOCUMENTO D on D.ID = R.ID_DOCUMENTO where R.ID_DOCUMENTO = :D"),
        {{"D", id}});
    // The inner join also gives no row when the decision's document is missing. Callers recognise
    // the empty record by its empty IDOriginal.
    if (!r)
        return p;
    p.IDOriginal = r->Texto("ID_DOCUMENTO");
    p.IDSubstituta = r->Texto("ID_SUBSTITUTA");
    p.IDConsulta = r->Texto("ID_CONSULTA");
    p.IDPendencia = r->Texto("ID_PENDENCIA");
    p.CNPJ = r->Texto("CNPJ");
    p.UF = r->Texto("UF");
    p.ChaveOriginal = r->Texto("CHAVE_ORIGINAL");
    p.ChaveSubstituta = r->Texto("CHAVE_SUBSTITUTA");
    p.Acao = r->Texto("ACAO");
    p.Estado = r->Texto("ESTADO");
    p.Justificativa = r->Texto("JUSTIFICATIVA");
    p.XMLPreparado = r->Texto("XML_PREPARADO");
    p.Ambiente = r->Inteiro("AMBIENTE");
    p.Ano = r->Inteiro("ANO");
    p.Serie = r->Inteiro("SERIE");
    p.Numero = r->Inteiro("NUMERO");
    p.DecididaEm = r->DataHora("DECIDIDA_EM");
    return p;
}

} // namespace

TPedidoInutilizacaoNFCe CarregarDecisaoNumeracao(TConexao& conexao, const QString& idDocumento) {
    // Nothing is locked here, so the record can be out of date once it is returned; code that acts
    // on it has to check again under a lock.
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    return Ler(u, idDocumento, false);
}

void GravarXMLInutilizacaoDecidida(TConexao& conexao, const QString& idDocumento, const QString& xml) {
    // The stored XML has to commit by itself, so it must not depend on a transaction the caller
    // may still roll back.
    if (conexao.EmTransacao())
        throw EDocumentoFiscal(QStringLiteral("Gravacao exige transacao propria"));
    if (xml.trimmed().isEmpty())
        throw EDocumentoFiscal(QStringLiteral("XML preparado obrigatorio"));
    ConfirmarAoFim(conexao, nullptr, [&](TUnidadeTrabalho& u) {
        // This first reading only supplies the ID of the queue row. The queue row is locked before
        // the decision row; other code that locks both should keep that order, or the two can
        // block each other.
        TPedidoInutilizacaoNFCe p = Ler(u, idDocumento, false);
        if (p.IDOriginal.isEmpty())
            throw EDocumentoFiscal(QStringLiteral("Decisao de numeracao nao encontrada"));
        const auto pendencia = u.Registro(
            QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA where ID = :P with lock"), {{"P", p.IDPendencia}});
        if (!pendencia || (pendencia->Texto("ESTADO") != u"AGUARDANDO" && pendencia->Texto("ESTADO") != u"INTERVENCAO"))
            throw EReservaFiscal(QStringLiteral("Aguarde a liberacao da pendencia para preparar inutilizacao"));
        // Read again under the lock, because the decision may have changed while this transaction
        // waited for the queue row.
        p = Ler(u, idDocumento, true);
        ExigirInutilizacaoAplicavel(p.UF, Kestro::Relogio::Agora());
        // A repeated call with the same XML ends here without an update. The state's rule is
        // tested before it, so even a repeat is refused once voiding no longer applies.
        if (p.Estado == EstadoDecisaoNumeracao::Preparado && p.XMLPreparado == xml)
            return;
        if (p.Acao != AcaoInutilizar || p.Estado != EstadoDecisaoNumeracao::Pendente || !p.XMLPreparado.isEmpty())
            throw EDocumentoFiscal(QStringLiteral("Decisao nao permite substituir o XML preparado"));
        // The decision is checked against the documents as they stand now: the original still
        // unknown with 217, its substitute authorised and its offline print confirmed. A single
        // attempt of the original with one of the listed codes is enough to refuse, however old it
        // is.
        if (!u.Registro(
                QStringLiteral("select first 1 1 from TB_PDV_FISCAL_DOCUMENTO O join TB_PDV_FISCAL_DOCUMENTO S on "
                               "S.ID = :S and S.ID_ORIGINAL = O.ID where O.ID = :D and O.ESTADO = 'DESCONHECIDO' and "
                               "O.CSTAT = 217 and S.ESTADO = 'AUTORIZADO' and S.IMPRESSAO_OFFLINE_CONF_EM is not null "
                               "and not exists (select 1 from TB_PDV_FISCAL_TENTATIVA X where X.ID_DOCUMENTO = O.ID "
                               "and X.CSTAT in (100, 120, 150, 204, 205, 301, 302, 303, 539))"),
                {{"D", idDocumento}, {"S", p.IDSubstituta}}))
            throw EDocumentoFiscal(QStringLiteral("Original nao permite preparar inutilizacao"));
        // State and XML change in the same update, because the repeat test above relies on finding
        // both together.
        u.Executar(QStringLiteral("update TB_PDV_REG_NUMERACAO set ESTADO = 'PREPARADO', XML_PREPARADO = :X where "
                                  "ID_DOCUMENTO = :D"),
                   {{"X", xml}, {"D", idDocumento}});
    });
}

} // namespace Kestro::PDV::Fiscal
