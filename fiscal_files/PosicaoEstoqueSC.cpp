/*
 * Keeps a Santa Catarina shop's opening stock for a day: it copies the product register, proves
 * the copy against the fiscal evidence and hands it to the stock file. Capturar writes a position
 * directly, in its own transaction, when the day has no emission yet. Inside a fiscal attempt,
 * CapturarTentativaNoSnapshot writes only a candidate, and ConsolidarNoSnapshot later turns the
 * earliest candidate with a proven effect into the position. These three lock the establishment
 * row before looking for existing records, so two tills cannot both find nothing and both write.
 * Copied items are sealed with a count and a SHA-256, which are recomputed before a stored copy is
 * used again. LerParaArquivo only reads, and needs a position taken at or before the file's
 * generation time.
 */
#include "fiscal_files/PosicaoEstoqueSC.h"

#include "fiscal_files/EstoqueArquivoSC.h"
#include "foundation/core/Hash.h"
#include "foundation/core/Identificador.h"
#include "foundation/core/RelogioPrograma.h"

#include <algorithm>

namespace Kestro::PDV::Fiscal {

using BancoDados::TIsolamento;
using BancoDados::TOpcoesTransacao;
using BancoDados::TRegistro;
using BancoDados::TTransacao;

namespace {

// Fills HASH_ITENS from the insert of an owner row until SelarItens overwrites it in the same
// transaction. It has 64 characters, the length of a SHA-256 written in hex.
const QString HashVazio = QString(64, u'0');

// Never returns, so callers can use an optional right after a refusal guarded by its absence. The
// texts are Latin-1 literals, kept free of accents.
[[noreturn]] void Recusar(const char* texto) { throw EPosicaoEstoqueSC(QString::fromLatin1(texto)); }

// The result feeds the item hash, so it must stay the same character for character: a different
// escape or hex case would make stored hashes stop matching. It works per UTF-16 unit, so a
// character outside the basic plane becomes two escapes.
void EscreverTextoJson(QString& saida, const QString& texto) {
    saida += u'"';
    for (const QChar c : texto) {
        const ushort u = c.unicode();
        switch (u) {
        case '"': saida += QLatin1String("\\\""); break;
        case '\\': saida += QLatin1String("\\\\"); break;
        case '\b': saida += QLatin1String("\\b"); break;
        case '\t': saida += QLatin1String("\\t"); break;
        case '\n': saida += QLatin1String("\\n"); break;
        case '\f': saida += QLatin1String("\\f"); break;
        case '\r': saida += QLatin1String("\\r"); break;
        default:
            if (u < 32 || u >= 128)
                saida += QLatin1String("\\u") + QString::number(u, 16).toUpper().rightJustified(4, u'0');
            else
                saida += c;
        }
    }
    saida += u'"';
}

// Midnight in local time, the same reading of the day that the stored emission times get in the
// comparisons.
QDateTime InicioDia(QDate d) { return QDateTime(d, QTime(0, 0)); }

// The rows the day's window of one establishment reads.
struct TJanelaDia {
    QString CNPJ;
    QDate Dia;
    [[nodiscard]] QDateTime Inicio() const { return InicioDia(Dia); }
    // The end is exclusive: an emission one millisecond before midnight is inside the window, and
    // one exactly at midnight belongs to the next day. The queries must therefore compare with <
    // :F.
    [[nodiscard]] QDateTime Fim() const { return InicioDia(Dia.addDays(1)); }
};

// Expects the document table under the alias d. States of unknown outcome count as an effect,
// because a document still in transmission may turn out authorised. The outer parentheses let it
// be joined with further conditions.
const QString CondicaoEfeitoDocumento = QStringLiteral(
    "(d.XML_AUTORIZADO is not null or d.IMPRESSAO_OFFLINE_EM is not null or d.IMPRESSAO_OFFLINE_CONF_EM is not null "
    "or d.ESTADO in ('TRANSMITINDO', 'DESCONHECIDO'))");
// Expects TB_CUPOM under the alias c. It has no outer parentheses: it can follow an "and", but a
// "not" put in front would negate only the model test.
const QString CondicaoCupomLegado =
    QStringLiteral("c.DFE_MODELO = 65 and (c.DFE_STATUS in (100, 150, 101, 135, 155) or c.DFE_NFCE_OFFLINE = 'S')");
// A document is covered when it has its own candidate or a dispensation, which points to another
// document's candidate already proven for that day. Keep the outer parentheses, since the
// consolidation puts "not" before it.
const QString CondicaoCapturado =
    QStringLiteral("(exists (select 1 from TB_PDV_ESTOQUE_CANDIDATO k where k.ID_DOCUMENTO = d.ID) or exists "
                   "(select 1 from TB_PDV_ESTOQUE_DISPENSA x where x.ID_DOCUMENTO = d.ID))");

bool Existe(TTransacao& tx, const QString& sql, const TJanelaDia& j) {
    return tx.ConsultarRegistro(sql, {{"C", j.CNPJ}, {"I", j.Inicio()}, {"F", j.Fim()}}).has_value();
}
bool ExisteNaJanela(TTransacao& tx, const QString& sql, const TJanelaDia& j) {
    return tx.ConsultarRegistro(sql, {{"I", j.Inicio()}, {"F", j.Fim()}}).has_value();
}

// Refuses when the day already shows a fiscal effect, an uncertain result, a legacy coupon or a
// historical document. The register's balance may by then include that day's sales, so it can no
// longer pass for the opening stock. Capturar calls it before copying, LerParaArquivo before
// carrying an earlier day's stock forward.
void ValidarDiaSemEmissao(TTransacao& tx, const TJanelaDia& j) {
    if (Existe(tx,
               QStringLiteral("select first 1 d.ID from TB_PDV_FISCAL_DOCUMENTO d where d.CNPJ = :C and d.EMISSAO >= "
                              ":I and d.EMISSAO < :F and ") +
                   CondicaoEfeitoDocumento,
               j))
        Recusar("Ja houve emissao ou resultado fiscal incerto no dia; nao e possivel inventar estoque de abertura");
    if (ExisteNaJanela(tx,
                       QStringLiteral("select first 1 c.DFE_CHAVE from TB_CUPOM c where c.DT_EMISSAO >= :I and "
                                      "c.DT_EMISSAO < :F and ") +
                           CondicaoCupomLegado,
                       j))
        Recusar("Documento legado ja emitido no dia exige conciliacao da posicao de abertura");
    if (Existe(tx,
               QStringLiteral("select first 1 1 from TB_PDV_DOCUMENTO_HIST h where h.CNPJ = :C and "
                              "h.EMISSAO_ORIGINAL >= :I and h.EMISSAO_ORIGINAL < :F"),
               j))
        Recusar("Documento historico do dia impede captura retroativa da abertura");
}

// The items in one round trip: the server lists them length-prefixed
// ("id;n;descricao" "n;unidade" "quantidade;"), read here in id order. A
// capture copies the whole register inside a fiscal attempt, so this is on
// the till's path.
QList<TItemEstoqueSC> LerItens(TTransacao& tx, bool candidato, const QString& id) {
    // The lengths let a description or unit hold a semicolon without breaking the reading. Nulls
    // become empty text or zero, so a null and an empty description give the same hash.
    const QString campos = QStringLiteral(
        "ID_PRODUTO || ';' || char_length(coalesce(DESCRICAO, '')) || ';' || coalesce(DESCRICAO, '') || "
        "char_length(coalesce(UNIDADE, '')) || ';' || coalesce(UNIDADE, '') || cast(coalesce(QT_ESTOQUE, 0) as "
        "varchar(24)) || ';'");
    const QString texto =
        tx.ConsultarValor(QStringLiteral("select list(") + campos + QStringLiteral(", '') from ") +
                              (candidato ? QStringLiteral("TB_PDV_ESTOQUE_CAND_ITEM where ID_CANDIDATO = :ID")
                                         : QStringLiteral("TB_PDV_ESTOQUE_ITEM where ID_POSICAO = :ID")),
                          {{"ID", id}})
            .ComoTexto();
    QList<TItemEstoqueSC> itens;
    qsizetype i = 0;
    // Returns the text from the cursor up to the delimiter and moves the cursor past it. A missing
    // delimiter means truncated or damaged text and is refused.
    const auto ate = [&](QChar fim) {
        const qsizetype j = texto.indexOf(fim, i);
        if (j < 0) Recusar("Itens da posicao de estoque ilegiveis");
        const QStringView v = QStringView(texto).mid(i, j - i);
        i = j + 1;
        return v;
    };
    // Reads a length and then exactly that many characters, whatever they are. The bounds test
    // comes before the cut, because mid would quietly return a shorter text.
    const auto pedaco = [&] {
        const qsizetype n = ate(u';').toLongLong();
        if (n < 0 || i + n > texto.size()) Recusar("Itens da posicao de estoque ilegiveis");
        const QString v = texto.mid(i, n);
        i += n;
        return v;
    };
    // Traced on "7;4;Cafe2;UN12.5;": the id is 7, length 4 gives "Cafe", length 2 gives "UN", and
    // the quantity runs to the last semicolon, 12.5. An empty text skips the loop and gives an
    // empty list.
    while (i < texto.size()) {
        TItemEstoqueSC item;
        item.Produto = ate(u';').toInt();
        item.Descricao = pedaco();
        item.Unidade = pedaco();
        item.Quantidade = Currency::Parse(ate(u';'));
        itens.append(std::move(item));
    }
    // The server's list has no guaranteed order, while the hash depends on it. Sorting by product
    // makes the same items give the same hash on every read.
    std::sort(itens.begin(), itens.end(),
              [](const TItemEstoqueSC& a, const TItemEstoqueSC& b) { return a.Produto < b.Produto; });
    return itens;
}

// The stored count and hash still describe the stored items.
bool ItensConferem(TTransacao& tx, bool candidato, const QString& id, int quantidade, const QString& hash) {
    const QList<TItemEstoqueSC> itens = LerItens(tx, candidato, id);
    return itens.size() == quantidade && HashItensEstoqueSC(itens) == hash.trimmed();
}

// Count and hash of freshly copied items, written on their owner.
std::pair<int, QString> SelarItens(TTransacao& tx, bool candidato, const QString& id) {
    const QList<TItemEstoqueSC> itens = LerItens(tx, candidato, id);
    const QString hash = HashItensEstoqueSC(itens);
    tx.Executar(candidato ? QStringLiteral("update TB_PDV_ESTOQUE_CANDIDATO set QT_ITENS = :Q, HASH_ITENS = :H where "
                                           "ID = :ID")
                          : QStringLiteral("update TB_PDV_ESTOQUE_POSICAO set QT_ITENS = :Q, HASH_ITENS = :H where "
                                           "ID = :ID"),
                {{"Q", int(itens.size())}, {"H", hash}, {"ID", id}});
    return {int(itens.size()), hash};
}

// Locks the establishment row: captures and consolidations of one shop run
// one at a time.
void TravarEstabelecimento(TTransacao& tx, const QString& cnpj, const char* diverge, const char* multiplos) {
    // The lock lasts until the transaction ends, so a second capture for the shop waits or fails
    // here instead of working beside this one. The loop goes on after a good first row because a
    // second row must be refused: the product register carries no establishment, so its stock
    // could not be attributed to one of two shops.
    BancoDados::TResultado r = tx.Consultar(QStringLiteral("select CNPJ, UF from TB_EMPRESA with lock"));
    int linhas = 0;
    while (r.Proximo()) {
        if (++linhas == 1) {
            const TRegistro e = r.Registro();
            // The row may keep the CNPJ punctuated; documents carry its digits.
            if (DigitosCNPJ(e.Texto("CNPJ")) != cnpj || e.Texto("UF").trimmed().toUpper() != u"SC") Recusar(diverge);
        } else {
            Recusar(multiplos);
        }
    }
    if (linhas == 0) Recusar(diverge);
}

// The position's day and moment are the program's clock (the state's), not the database server's.
QDateTime HoraPosicao() { return Kestro::Relogio::Agora(); }

// The CNPJ comes from the caller because the queries behind it do not select that column. The row
// must carry the other columns read here.
TPosicaoEstoqueSC PosicaoDe(const TRegistro& r, const QString& cnpj) {
    TPosicaoEstoqueSC p;
    p.ID = r.Texto("ID");
    p.CNPJ = cnpj;
    p.HashItens = r.Texto("HASH_ITENS").trimmed();
    p.Dia = r.Data("DIA");
    p.CapturadaEm = r.DataHora("CAPTURADA_EM");
    p.Terminal = r.Inteiro("TERMINAL");
    p.QuantidadeItens = r.Inteiro("QT_ITENS");
    return p;
}

// The codes after which a refused send still cannot be dismissed as having had no effect. The same
// list is written out in the SQL of RegularizacaoComprovada, so a change here must be made there
// too.
bool StatusComEfeito(int cstat) {
    switch (cstat) {
    case 100:
    case 120:
    case 150:
    case 204:
    case 205:
    case 301:
    case 302:
    case 303:
    case 539: return true;
    default: return false;
    }
}

// A null, empty or blank-padded column counts as no protocol.
bool SemProtocolo(const TRegistro& r, const char* coluna) { return r.Texto(coluna).trimmed().isEmpty(); }

// A consultation attempt of O that proves the authority had no record and
// carried no protocol back.
bool ConsultaLimpa(const TRegistro& c, const QString& documento, const QString& chave) {
    const int http = c.Inteiro("CODIGO_HTTP");
    return c.Texto("ID_DOCUMENTO") == documento && c.Texto("ACAO") == u"CONSULTAR" && !c.Nulo("CONCLUIDA_EM") &&
           c.Texto("CHAVE_RETORNO").trimmed() == chave && c.Inteiro("FALHA_COMUNICACAO") == 0 &&
           c.Inteiro("CODIGO_INTERNO") == 0 && (http == 0 || http == 200) && SemProtocolo(c, "PROTOCOLO_RETORNO");
}

// The complete evidence that a normal document O in state 'REGULARIZADO'
// never took effect: its number voided at the authority and an authorised
// offline substitute in its place.
bool RegularizacaoComprovada(TTransacao& tx, const QString& documento) {
    // One column list serves both the original and its substitute. The authorised XML is reduced
    // to a 0 or 1 flag, as only its presence matters here.
    const QString colunasDoc = QStringLiteral(
        "ID, ID_PENDENCIA, ID_ORIGINAL, CNPJ, AMBIENTE, SERIE, NUMERO, CHAVE, EMISSAO, TP_EMISSAO, ESTADO, CSTAT, "
        "PROTOCOLO, IMPRESSAO_OFFLINE_EM, IMPRESSAO_OFFLINE_CONF_EM, case when XML_AUTORIZADO is null then 0 else 1 "
        "end as AUTORIZADO from TB_PDV_FISCAL_DOCUMENTO where ID = :D");
    const auto o = tx.ConsultarRegistro(QStringLiteral("select ") + colunasDoc, {{"D", documento}});
    // The original must be a normal emission that was neither authorised, nor given a protocol,
    // nor printed offline. Any of these would be an effect that a later voiding could not undo.
    if (!o || o->Inteiro("TP_EMISSAO") != 1 || o->Inteiro("AUTORIZADO") != 0 || !SemProtocolo(*o, "PROTOCOLO") ||
        !o->Nulo("IMPRESSAO_OFFLINE_EM"))
        return false;
    // The document row holds only its latest status, so the whole attempt history is searched: one
    // attempt with an effect-bearing code spoils the proof even if a later answer replaced it.
    if (tx.ConsultarRegistro(QStringLiteral("select first 1 1 from TB_PDV_FISCAL_TENTATIVA where ID_DOCUMENTO = :D and "
                                            "CSTAT in (100, 120, 150, 204, 205, 301, 302, 303, 539)"),
                             {{"D", documento}}))
        return false;
    const QString chave = o->Texto("CHAVE").trimmed();
    const auto r = tx.ConsultarRegistro(
        QStringLiteral("select ID_SUBSTITUTA, ID_CONSULTA, CHAVE_ORIGINAL, CHAVE_SUBSTITUTA, CNPJ, AMBIENTE, UF, ANO, "
                       "SERIE, NUMERO, ACAO, ESTADO, XML_CONSULTA, XML_PREPARADO, FINALIZADA_EM from "
                       "TB_PDV_REG_NUMERACAO where ID_DOCUMENTO = :D"),
        {{"D", documento}});
    // The voiding record must be finished, approved and match the original in establishment,
    // environment, series, number, emission year and key. A record for a neighbouring number
    // therefore proves nothing here.
    if (!r || r->Texto("ACAO") != u"INUTILIZAR" || r->Texto("ESTADO") != u"HOMOLOGADO" || r->Nulo("FINALIZADA_EM") ||
        r->Texto("CNPJ").trimmed() != o->Texto("CNPJ").trimmed() || r->Inteiro("AMBIENTE") != o->Inteiro("AMBIENTE") ||
        r->Inteiro("SERIE") != o->Inteiro("SERIE") || r->Inteiro("NUMERO") != o->Inteiro("NUMERO") ||
        r->Inteiro("ANO") != o->DataHora("EMISSAO").date().year() || r->Texto("UF").trimmed() != u"SC" ||
        r->Texto("CHAVE_ORIGINAL").trimmed() != chave)
        return false;
    const auto s = tx.ConsultarRegistro(QStringLiteral("select ") + colunasDoc, {{"D", r->Texto("ID_SUBSTITUTA")}});
    const int cstatS = s ? s->Inteiro("CSTAT") : 0;
    // The substitute must point back to this original and share its pending entry, and be an
    // authorised offline emission with a confirmed print. CANCELADO is accepted too, since a
    // cancelled document was authorised first.
    if (!s || s->Texto("ID_ORIGINAL") != documento || s->Texto("ID_PENDENCIA") != o->Texto("ID_PENDENCIA") ||
        s->Texto("CNPJ").trimmed() != o->Texto("CNPJ").trimmed() || s->Inteiro("AMBIENTE") != o->Inteiro("AMBIENTE") ||
        s->Inteiro("TP_EMISSAO") != 9 || (s->Texto("ESTADO") != u"AUTORIZADO" && s->Texto("ESTADO") != u"CANCELADO") ||
        (cstatS != 100 && cstatS != 150) || s->Inteiro("AUTORIZADO") != 1 || SemProtocolo(*s, "PROTOCOLO") ||
        s->Nulo("IMPRESSAO_OFFLINE_CONF_EM") || r->Texto("CHAVE_SUBSTITUTA").trimmed() != s->Texto("CHAVE").trimmed())
        return false;
    const QString colunasConsulta = QStringLiteral(
        "ID, ID_DOCUMENTO, ACAO, RESULTADO, CSTAT, INICIADA_EM, CONCLUIDA_EM, CHAVE_RETORNO, PROTOCOLO_RETORNO, "
        "FALHA_COMUNICACAO, CODIGO_HTTP, CODIGO_INTERNO, VERSAO_RESERVA, XML_RETORNO from TB_PDV_FISCAL_TENTATIVA "
        "where ID = :T");
    const auto c = tx.ConsultarRegistro(QStringLiteral("select ") + colunasConsulta, {{"T", r->Texto("ID_CONSULTA")}});
    // The consultation named by the voiding record must itself say that the authority did not find
    // the original's key.
    if (!c || !ConsultaLimpa(*c, documento, chave) || c->Texto("RESULTADO") != u"NAO_LOCALIZADO" ||
        c->Inteiro("CSTAT") != 217)
        return false;
    // The rows are gathered first and the result closed with its block, because the loop below
    // runs further queries on the same transaction.
    QList<TRegistro> inutilizacoes;
    {
        BancoDados::TResultado i = tx.Consultar(
            QStringLiteral("select ID_CONSULTA, VERSAO_RESERVA, ACAO, XML_ENVIADO, INICIADA_EM, CONCLUIDA_EM, "
                           "RESULTADO, XML_RETORNO, CSTAT, CNPJ_RETORNO, UF_RETORNO, AMBIENTE_RETORNO, ANO_RETORNO, "
                           "MODELO_RETORNO, SERIE_RETORNO, NUM_INI_RETORNO, NUM_FIM_RETORNO, PROTOCOLO_RETORNO, "
                           "RECEBIDO_EM, CORRELACIONADA from TB_PDV_INUT_TENTATIVA where ID_DOCUMENTO = :D order by "
                           "INICIADA_EM, ID"),
            {{"D", documento}});
        while (i.Proximo())
            inutilizacoes.append(i.Registro());
    }
    // One fully matching attempt is enough. An attempt that fails a test is skipped rather than
    // refused, since earlier failed tries are normal in this history.
    for (const TRegistro& i : inutilizacoes) {
        const int cstat = i.Inteiro("CSTAT");
        const int ano = i.Inteiro("ANO_RETORNO");
        // The answer must void exactly this number: the first and last of the range both equal
        // NUMERO. The year may come back with two or four digits, so for ANO 2031 both 2031 and 31
        // pass. The voiding must also have ended no later than the record's FINALIZADA_EM.
        if (i.Texto("RESULTADO") != u"HOMOLOGADO" || (cstat != 102 && cstat != 563) || i.Nulo("CONCLUIDA_EM") ||
            i.Nulo("RECEBIDO_EM") || r->DataHora("FINALIZADA_EM") < i.DataHora("CONCLUIDA_EM") ||
            i.Texto("CNPJ_RETORNO").trimmed() != o->Texto("CNPJ").trimmed() ||
            i.Texto("UF_RETORNO").trimmed() != u"SC" || i.Inteiro("AMBIENTE_RETORNO") != o->Inteiro("AMBIENTE") ||
            (ano != r->Inteiro("ANO") && ano != r->Inteiro("ANO") % 100) || i.Inteiro("MODELO_RETORNO") != 65 ||
            i.Inteiro("SERIE_RETORNO") != o->Inteiro("SERIE") || i.Inteiro("NUM_INI_RETORNO") != o->Inteiro("NUMERO") ||
            i.Inteiro("NUM_FIM_RETORNO") != o->Inteiro("NUMERO") || (i.Inteiro("CORRELACIONADA") != 0 && cstat != 563))
            continue;
        const auto p =
            tx.ConsultarRegistro(QStringLiteral("select ") + colunasConsulta, {{"T", i.Texto("ID_CONSULTA")}});
        // The voiding must start after its own consultation ended and carry the same
        // VERSAO_RESERVA. A consultation made later, or under another reservation, does not
        // justify it.
        if (!p || !ConsultaLimpa(*p, documento, chave) || i.DataHora("INICIADA_EM") < p->DataHora("CONCLUIDA_EM") ||
            p->Valor("VERSAO_RESERVA").ComoInteiro64() != i.Valor("VERSAO_RESERVA").ComoInteiro64())
            continue;
        // A first voiding must rest on the very consultation the record names. A repeated one may
        // rest on a later consultation, started no earlier than the recorded one, that either
        // still finds nothing or answers REJEITADO with 206.
        const bool inutilizar = i.Texto("ACAO") == u"INUTILIZAR" && p->Texto("ID") == c->Texto("ID");
        const bool repetir = i.Texto("ACAO") == u"REPETIR" &&
                             !(p->DataHora("INICIADA_EM") < c->DataHora("INICIADA_EM")) &&
                             ((p->Texto("RESULTADO") == u"NAO_LOCALIZADO" && p->Inteiro("CSTAT") == 217) ||
                              (p->Texto("RESULTADO") == u"REJEITADO" && p->Inteiro("CSTAT") == 206));
        if (!inutilizar && !repetir) continue;
        // A protocol counts only with 15 or 17 characters, all of them ASCII digits; an empty one
        // fails on its size.
        const QString protocolo = i.Texto("PROTOCOLO_RETORNO").trimmed();
        bool digitos = protocolo.size() == 15 || protocolo.size() == 17;
        for (const QChar ch : protocolo)
            digitos = digitos && ch >= u'0' && ch <= u'9';
        // Ties the texts together: the consultation's answer must equal the copy in the voiding
        // record, and the XML sent must equal the one prepared there. The empty tests keep two
        // missing texts from counting as a match.
        if (digitos && !i.Texto("XML_RETORNO").isEmpty() && !p->Texto("XML_RETORNO").isEmpty() &&
            !c->Texto("XML_RETORNO").isEmpty() && c->Texto("XML_RETORNO") == r->Texto("XML_CONSULTA") &&
            !i.Texto("XML_ENVIADO").isEmpty() && i.Texto("XML_ENVIADO") == r->Texto("XML_PREPARADO"))
            return true;
    }
    return false;
}

// The methods that use it write into the caller's transaction and never commit, so captures and
// consolidations stand or fall with the caller's own changes.
void ExigirEscrita(const TTransacao& tx, const char* mensagem) {
    if (!tx.Ativa() || tx.Opcoes().SomenteLeitura) Recusar(mensagem);
}

} // namespace

// The canonical text behind the item hash. Key order, the absence of spaces and the quantity
// written as a quoted string are all part of the stored hashes, so changing any of them
// invalidates the positions already kept. The items are written in the order given, so callers
// pass them sorted; an empty list gives "[]".
QString JsonItensEstoqueSC(const QList<TItemEstoqueSC>& itens) {
    QString json = QStringLiteral("[");
    for (qsizetype i = 0; i < itens.size(); ++i) {
        const TItemEstoqueSC& item = itens.at(i);
        if (i > 0) json += u',';
        json += QStringLiteral("{\"id\":") + QString::number(item.Produto) + QStringLiteral(",\"descricao\":");
        EscreverTextoJson(json, item.Descricao);
        json += QStringLiteral(",\"unidade\":");
        EscreverTextoJson(json, item.Unidade);
        json += QStringLiteral(",\"quantidade\":");
        EscreverTextoJson(json, item.Quantidade.TextoInvariante());
        json += u'}';
    }
    return json + u']';
}

QString HashItensEstoqueSC(const QList<TItemEstoqueSC>& itens) { return Sha256Hex(JsonItensEstoqueSC(itens)); }

// Keeps the pointer as given, so the connection must outlive this object.
TPosicaoEstoqueSCFireDAC::TPosicaoEstoqueSCFireDAC(BancoDados::TConexao* conexao) : FConexao(conexao) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
}

// Call it after the attempt is recorded and before its effect, in the caller's write transaction.
// A default position comes back when nothing was captured: the key is of another state, the day
// already has its position, or a proven candidate already covers it. Anything inconsistent throws,
// and undoing is left to the caller.
TPosicaoEstoqueSC TPosicaoEstoqueSCFireDAC::CapturarTentativaNoSnapshot(TTransacao& tx, const QString& tentativa,
                                                                        bool impressao) {
    ExigirEscrita(tx, "Captura da tentativa exige transacao de escrita do chamador");
    const QString a = tentativa.trimmed();
    if (a.isEmpty() || a.size() > 36) Recusar("Tentativa obrigatoria");
    // Both attempt tables are read under the same aliases, XML, ETAPA and SITUACAO, so the checks
    // below serve sending and printing alike.
    const auto t = tx.ConsultarRegistro(
        (impressao ? QStringLiteral("select t.XML_IMPRESSAO as XML, t.TIPO as ETAPA, t.ESTADO as SITUACAO, ")
                   : QStringLiteral("select t.XML_ENVIADO as XML, t.ACAO as ETAPA, t.RESULTADO as SITUACAO, ")) +
            QStringLiteral("d.ID, d.CNPJ, d.CHAVE, d.EMISSAO, d.XML_PREPARADO, d.TP_EMISSAO, v.TERMINAL from ") +
            (impressao ? QStringLiteral("TB_PDV_FISCAL_IMP_TENTATIVA") : QStringLiteral("TB_PDV_FISCAL_TENTATIVA")) +
            QStringLiteral(" t join TB_PDV_FISCAL_DOCUMENTO d on d.ID = t.ID_DOCUMENTO join TB_PDV_FISCAL_PENDENCIA p "
                           "on p.ID = d.ID_PENDENCIA join TB_PDV_VENDA v on v.ID = p.ID_VENDA where t.ID = :T"),
        {{"T", a}});
    if (!t) Recusar("Tentativa fiscal nao encontrada");
    const QString chave = t->Texto("CHAVE").trimmed();
    // The key starts with the state's code, 42 for Santa Catarina. This comes before the length
    // test, so other states' documents pass through without error.
    if (!chave.startsWith(u"42")) return {};
    if (chave.size() != 44) Recusar("Chave SC incompleta");
    const QString xml = t->Texto("XML_PREPARADO");
    // The attempt must carry exactly the document's prepared XML. Its hash goes into the
    // candidate, so the consolidation can tell whether either text changed afterwards.
    if (xml.isEmpty() || xml != t->Texto("XML")) Recusar("XML da tentativa diverge do documento");
    const QString hashXml = Sha256Hex(xml);
    const QString documento = t->Texto("ID");
    const QString cnpj = t->Texto("CNPJ").trimmed();
    TravarEstabelecimento(tx, cnpj, "Estabelecimento nao corresponde a tentativa SC",
                          "Captura exige um unico estabelecimento");

    const QString colunaTentativa = impressao ? QStringLiteral("ID_TENT_IMPRESSAO") : QStringLiteral("ID_TENT_ENVIO");
    // A repeated call for the same attempt returns the stored capture instead of copying a newer
    // stock. It comes before the stage tests below because by then the attempt may have moved past
    // its start and would be refused.
    if (const auto c = tx.ConsultarRegistro(QStringLiteral("select ID, ID_DOCUMENTO, HASH_XML, DIA, CAPTURADA_EM, "
                                                           "TERMINAL, QT_ITENS, HASH_ITENS from "
                                                           "TB_PDV_ESTOQUE_CANDIDATO where ") +
                                                colunaTentativa + QStringLiteral(" = :T"),
                                            {{"T", a}})) {
        if (c->Texto("ID_DOCUMENTO") != documento || c->Texto("HASH_XML").trimmed() != hashXml)
            Recusar("Tentativa ja vinculada a outro documento ou XML");
        if (!ItensConferem(tx, true, c->Texto("ID"), c->Inteiro("QT_ITENS"), c->Texto("HASH_ITENS")))
            Recusar("Captura candidata diverge da contagem ou hash dos itens");
        return PosicaoDe(*c, cnpj);
    }
    const int tipoEmissao = t->Inteiro("TP_EMISSAO");
    if (impressao) {
        // The capture is worth something only before the fiscal effect. A print must therefore
        // still be INICIADA and a send must still have no result.
        if (tipoEmissao != 9 || t->Texto("ETAPA") != u"CONTINGENCIA" || t->Texto("SITUACAO") != u"INICIADA")
            Recusar("Captura exige inicio de impressao offline");
    } else if (tipoEmissao != 1 || t->Texto("ETAPA") != u"ENVIAR" || !t->Nulo("SITUACAO")) {
        Recusar("Captura exige inicio de envio normal");
    }
    const QDateTime agora = HoraPosicao();
    const QDate dia = agora.date();
    // Today's register cannot speak for another day: a document issued at 23:59 whose attempt
    // reaches this point at 00:01 is refused.
    if (t->DataHora("EMISSAO").date() != dia) Recusar("Nao e possivel capturar retroativamente estoque da emissao");
    if (tx.ConsultarRegistro(QStringLiteral("select ID from TB_PDV_ESTOQUE_POSICAO where CNPJ = :C and DIA = :D"),
                             {{"C", cnpj}, {"D", dia}}))
        return {};
    // Authorised XML or a confirmed offline print on an earlier capture's document settles the
    // day's opening, so copying the whole register again would add nothing.
    if (const auto provada = tx.ConsultarRegistro(
            QStringLiteral("select first 1 c.ID from TB_PDV_ESTOQUE_CANDIDATO c join TB_PDV_FISCAL_DOCUMENTO d on d.ID "
                           "= c.ID_DOCUMENTO where c.CNPJ = :C and c.DIA = :D and (d.XML_AUTORIZADO is not null or "
                           "d.IMPRESSAO_OFFLINE_CONF_EM is not null) order by c.CAPTURADA_EM, c.ID"),
            {{"C", cnpj}, {"D", dia}})) {
        // The dispensation records which candidate stands for this document. Without it the
        // consolidation would find an emission with no capture and refuse the day. The "not
        // exists" lets a retry of the same document pass without a second row.
        tx.Executar(
            QStringLiteral("insert into TB_PDV_ESTOQUE_DISPENSA (ID_DOCUMENTO, ID_CANDIDATO) select :DOC, :CAND "
                           "from RDB$DATABASE where not exists (select 1 from TB_PDV_ESTOQUE_DISPENSA where "
                           "ID_DOCUMENTO = :DOC)"),
            {{"DOC", documento}, {"CAND", provada->Texto("ID")}});
        return {};
    }

    TPosicaoEstoqueSC p;
    p.ID = NovoIdentificador();
    p.CNPJ = cnpj;
    p.Dia = dia;
    p.CapturadaEm = agora;
    p.Terminal = t->Inteiro("TERMINAL");
    // The owner row goes in first with a count of zero, then its items, and SelarItens fills in
    // the real count and hash.
    tx.Executar(QStringLiteral("insert into TB_PDV_ESTOQUE_CANDIDATO (ID, ID_DOCUMENTO, ") + colunaTentativa +
                    QStringLiteral(", CNPJ, DIA, CAPTURADA_EM, EMISSAO, TERMINAL, HASH_XML, QT_ITENS, HASH_ITENS) "
                                   "values (:ID, :DOC, :T, :C, :D, :N, :E, :TERM, :HX, 0, :HI)"),
                {{"ID", p.ID},
                 {"DOC", documento},
                 {"T", a},
                 {"C", cnpj},
                 {"D", dia},
                 {"N", agora},
                 {"E", t->Valor("EMISSAO")},
                 {"TERM", p.Terminal},
                 {"HX", hashXml},
                 {"HI", HashVazio}});
    tx.Executar(QStringLiteral("insert into TB_PDV_ESTOQUE_CAND_ITEM (ID_CANDIDATO, ID_PRODUTO, DESCRICAO, UNIDADE, "
                               "QT_ESTOQUE) select :ID, ID_PRODUTO, DESCRICAO, UNIDADE, coalesce(QT_ESTOQUE, 0) from "
                               "TB_PRODUTO"),
                {{"ID", p.ID}});
    std::tie(p.QuantidadeItens, p.HashItens) = SelarItens(tx, true, p.ID);
    return p;
}

// True means the day's position exists, whether found or just created. False means the document is
// of another state or that no capture can yet be taken as the opening, so the call can be repeated
// later. Contradictory evidence throws.
bool TPosicaoEstoqueSCFireDAC::ConsolidarNoSnapshot(TTransacao& tx, const QString& documento) {
    ExigirEscrita(tx, "Consolidacao exige transacao de escrita do chamador");
    const auto d = tx.ConsultarRegistro(
        QStringLiteral("select CNPJ, CHAVE, EMISSAO from TB_PDV_FISCAL_DOCUMENTO where ID = :D"), {{"D", documento}});
    if (!d) Recusar("Documento da consolidacao nao encontrado");
    if (!d->Texto("CHAVE").trimmed().startsWith(u"42")) return false;
    const TJanelaDia j{d->Texto("CNPJ").trimmed(), d->DataHora("EMISSAO").date()};
    TravarEstabelecimento(tx, j.CNPJ, "Estabelecimento nao corresponde a consolidacao SC",
                          "Consolidacao exige um unico estabelecimento");

    // A position, once made, is never rebuilt: it is only checked against its seal.
    if (const auto p = tx.ConsultarRegistro(
            QStringLiteral("select ID, QT_ITENS, HASH_ITENS from TB_PDV_ESTOQUE_POSICAO where CNPJ = :C and DIA = :D"),
            {{"C", j.CNPJ}, {"D", j.Dia}})) {
        if (!ItensConferem(tx, false, p->Texto("ID"), p->Inteiro("QT_ITENS"), p->Texto("HASH_ITENS")))
            Recusar("Abertura preservada diverge do hash dos itens");
        return true;
    }

    // A single document with an effect and no capture or dispensation blocks the day, because it
    // may have changed the stock before the first copy was taken.
    if (Existe(tx,
               QStringLiteral("select first 1 d.ID from TB_PDV_FISCAL_DOCUMENTO d where d.CNPJ = :C and d.EMISSAO >= "
                              ":I and d.EMISSAO < :F and ") +
                   CondicaoEfeitoDocumento + QStringLiteral(" and not ") + CondicaoCapturado,
               j))
        Recusar("Emissao sem captura anterior impede comprovar a abertura");
    // The same sale may also appear as a legacy coupon. It is accepted when a captured document of
    // this establishment has the same key, and refused otherwise.
    if (Existe(tx,
               QStringLiteral("select first 1 c.DFE_CHAVE from TB_CUPOM c where c.DT_EMISSAO >= :I and c.DT_EMISSAO "
                              "< :F and ") +
                   CondicaoCupomLegado +
                   QStringLiteral(" and not exists (select 1 from TB_PDV_FISCAL_DOCUMENTO d where d.CHAVE = "
                                  "c.DFE_CHAVE and d.CNPJ = :C and ") +
                   CondicaoCapturado + u')',
               j))
        Recusar("Emissao legada sem captura exige conciliacao da abertura");
    if (Existe(tx,
               QStringLiteral("select first 1 1 from TB_PDV_DOCUMENTO_HIST h where h.CNPJ = :C and "
                              "h.EMISSAO_ORIGINAL >= :I and h.EMISSAO_ORIGINAL < :F"),
               j))
        Recusar("Documento historico exige conciliacao da abertura");

    QList<TRegistro> candidatos;
    {
        BancoDados::TResultado r = tx.Consultar(
            QStringLiteral("select ID, ID_DOCUMENTO, ID_TENT_ENVIO, ID_TENT_IMPRESSAO, DIA, CAPTURADA_EM, EMISSAO, "
                           "TERMINAL, HASH_XML, QT_ITENS, HASH_ITENS from TB_PDV_ESTOQUE_CANDIDATO where CNPJ = :C "
                           "and DIA = :D order by CAPTURADA_EM, ID"),
            {{"C", j.CNPJ}, {"D", j.Dia}});
        while (r.Proximo())
            candidatos.append(r.Registro());
    }
    std::optional<TRegistro> selecionado;
    // Goes from the earliest capture on: dismisses those that never took effect, stops the
    // consolidation at one still undecided, and selects the first one proven.
    for (const TRegistro& c : candidatos) {
        // Once one is selected, only captures of the same instant are still examined. With
        // captures at 08:00, 08:00 and 08:05, the second is compared with the first and the third
        // ends the loop.
        if (selecionado && c.DataHora("CAPTURADA_EM") > selecionado->DataHora("CAPTURADA_EM")) break;
        const bool impressao = !c.Nulo("ID_TENT_IMPRESSAO");
        const QString hashXml = c.Texto("HASH_XML").trimmed();
        // Print attempts have no status code, so a constant 0 keeps the two results in the same
        // shape.
        const auto t = impressao
                           ? tx.ConsultarRegistro(QStringLiteral("select ID_DOCUMENTO, TIPO as ETAPA, ESTADO as "
                                                                 "SITUACAO, 0 as CSTAT, XML_IMPRESSAO as XML from "
                                                                 "TB_PDV_FISCAL_IMP_TENTATIVA where ID = :T"),
                                                  {{"T", c.Texto("ID_TENT_IMPRESSAO")}})
                           : tx.ConsultarRegistro(QStringLiteral("select ID_DOCUMENTO, ACAO as ETAPA, RESULTADO as "
                                                                 "SITUACAO, CSTAT, XML_ENVIADO as XML from "
                                                                 "TB_PDV_FISCAL_TENTATIVA where ID = :T"),
                                                  {{"T", c.Texto("ID_TENT_ENVIO")}});
        if (impressao) {
            if (!t || t->Texto("ID_DOCUMENTO") != c.Texto("ID_DOCUMENTO") || t->Texto("ETAPA") != u"CONTINGENCIA")
                Recusar("Tentativa de impressao nao comprova o documento de contingencia");
        } else if (!t || t->Texto("ID_DOCUMENTO") != c.Texto("ID_DOCUMENTO") || t->Texto("ETAPA") != u"ENVIAR") {
            Recusar("Tentativa de envio pertence a outro documento");
        }
        const QString xmlTentativa = t->Texto("XML");
        // Hashes the attempt's XML again, to show that the candidate still belongs to the text
        // that was captured with it.
        if (xmlTentativa.isEmpty() || Sha256Hex(xmlTentativa) != hashXml)
            Recusar("XML da captura candidata foi alterado");
        const auto doc = tx.ConsultarRegistro(
            QStringLiteral("select CNPJ, CHAVE, TP_EMISSAO, EMISSAO, XML_PREPARADO, ESTADO, CSTAT, PROTOCOLO, "
                           "IMPRESSAO_OFFLINE_CONF_EM, case when XML_AUTORIZADO is null then 0 else 1 end as "
                           "AUTORIZADO from TB_PDV_FISCAL_DOCUMENTO where ID = :D"),
            {{"D", c.Texto("ID_DOCUMENTO")}});
        if (!doc) Recusar("Documento confirmado diverge da captura anterior ao efeito fiscal");
        const QString situacao = t->Texto("SITUACAO");
        if (!impressao) {
            const int cstat = t->Inteiro("CSTAT");
            // Refused before any effect, or voided and replaced: the attempt never opened the day.
            if (situacao == u"NAO_ENVIADO" || (situacao == u"REJEITADO" && cstat > 0 && !StatusComEfeito(cstat)) ||
                (doc->Texto("ESTADO") == u"REGULARIZADO" && RegularizacaoComprovada(tx, c.Texto("ID_DOCUMENTO"))))
                continue;
        }
        const int cstatDoc = doc->Inteiro("CSTAT");
        // A print needs both the attempt and the document confirmed. A send needs the authorised
        // XML, a protocol and status 100 or 150; a later cancellation does not undo the fact that
        // it opened the day.
        const bool efeito = impressao
                                ? situacao == u"CONFIRMADA" && !doc->Nulo("IMPRESSAO_OFFLINE_CONF_EM")
                                : situacao != u"REJEITADO" && doc->Inteiro("AUTORIZADO") == 1 &&
                                      !doc->Texto("PROTOCOLO").trimmed().isEmpty() &&
                                      (doc->Texto("ESTADO") == u"AUTORIZADO" || doc->Texto("ESTADO") == u"CANCELADO") &&
                                      (cstatDoc == 100 || cstatDoc == 150);
        // An undecided earlier capture holds back the whole day. Taking a later one could leave
        // out stock already moved by the earlier document, should that prove authorised.
        if (!efeito) return false;
        const QString chave = doc->Texto("CHAVE").trimmed();
        // The confirmed document must still be the captured one, with the same establishment,
        // emission type, emission time and prepared XML.
        if (doc->Texto("CNPJ").trimmed() != j.CNPJ || chave.size() != 44 || !chave.startsWith(u"42") ||
            doc->Inteiro("TP_EMISSAO") != (impressao ? 9 : 1) || doc->DataHora("EMISSAO") != c.DataHora("EMISSAO") ||
            Sha256Hex(doc->Texto("XML_PREPARADO")) != hashXml)
            Recusar("Documento confirmado diverge da captura anterior ao efeito fiscal");
        if (!selecionado)
            selecionado = c;
        else if (c.Texto("HASH_ITENS").trimmed() != selecionado->Texto("HASH_ITENS").trimmed() ||
                 c.Inteiro("QT_ITENS") != selecionado->Inteiro("QT_ITENS"))
            Recusar("Capturas simultaneas possuem estoques diferentes; concilie a abertura");
    }
    if (!selecionado) return false;
    const TRegistro& s = *selecionado;
    const QString id = s.Texto("ID");
    if (!ItensConferem(tx, true, id, s.Inteiro("QT_ITENS"), s.Texto("HASH_ITENS")))
        Recusar("Captura candidata diverge do hash dos itens");
    // The position takes over the candidate's ID, bound to both ID and ID_CANDIDATO. It also keeps
    // the original day, moment and terminal, so it tells when the stock was copied, not when it
    // was proven.
    tx.Executar(QStringLiteral("insert into TB_PDV_ESTOQUE_POSICAO (ID, CNPJ, DIA, CAPTURADA_EM, TERMINAL, QT_ITENS, "
                               "HASH_ITENS, ID_CANDIDATO) values (:ID, :C, :D, :N, :T, :Q, :H, :ID)"),
                {{"ID", id},
                 {"C", j.CNPJ},
                 {"D", s.Valor("DIA")},
                 {"N", s.Valor("CAPTURADA_EM")},
                 {"T", s.Inteiro("TERMINAL")},
                 {"Q", s.Inteiro("QT_ITENS")},
                 {"H", s.Texto("HASH_ITENS").trimmed()}});
    // ID_CANDIDATO can go straight into ID_POSICAO because the two owners share one ID.
    tx.Executar(QStringLiteral("insert into TB_PDV_ESTOQUE_ITEM (ID_POSICAO, ID_PRODUTO, DESCRICAO, UNIDADE, "
                               "QT_ESTOQUE) select ID_CANDIDATO, ID_PRODUTO, DESCRICAO, UNIDADE, QT_ESTOQUE from "
                               "TB_PDV_ESTOQUE_CAND_ITEM where ID_CANDIDATO = :ID"),
                {{"ID", id}});
    // Recomputes the seal from the copied rows and compares it with the candidate's. On a
    // difference the new rows are already written, so the caller has to undo the transaction.
    const auto [quantidade, hash] = SelarItens(tx, false, id);
    if (quantidade != s.Inteiro("QT_ITENS") || hash != s.Texto("HASH_ITENS").trimmed())
        Recusar("Copia da abertura diverge da captura preservada");
    return true;
}

// Reads from the preserved position, never from the current balance. The seal check and the item
// selection must see the same state, hence the snapshot; a caller's transaction is accepted only
// if it is an active, read-only one of that kind.
QList<TEstoqueArquivoSC> TPosicaoEstoqueSCFireDAC::LerParaArquivo(const QString& cnpj, const QDateTime& geracao,
                                                                  const QList<int>& produtos, TTransacao* transacao) {
    if (cnpj.size() != 14 || !geracao.isValid()) Recusar("Informe CNPJ e data de geracao validos");
    TTransacao propria;
    if (transacao) {
        if (!transacao->Ativa() || transacao->Opcoes().Isolamento != TIsolamento::Instantaneo ||
            !transacao->Opcoes().SomenteLeitura)
            Recusar("Leitura de estoque exige snapshot somente leitura");
    } else {
        // Opened only when the caller gave none. The pointer then refers to this local object, so
        // the rest of the method is the same for both cases.
        propria = FConexao->IniciarTransacao({TIsolamento::Instantaneo, true, 0});
        transacao = &propria;
    }
    TTransacao& tx = *transacao;
    // Takes the newest position captured at or before the generation time. For a file generated at
    // 10:00, a capture made at 10:05 the same day is ignored.
    const auto p = tx.ConsultarRegistro(
        QStringLiteral("select first 1 ID, DIA, CAPTURADA_EM, QT_ITENS, HASH_ITENS from TB_PDV_ESTOQUE_POSICAO where "
                       "CNPJ = :C and CAPTURADA_EM <= :G order by CAPTURADA_EM desc"),
        {{"C", cnpj}, {"G", geracao}});
    if (!p) Recusar("Posicao nativa de estoque nao encontrada; nao e permitido usar o saldo atual como abertura");
    // An earlier day's stock still opens a day without any emission.
    if (p->Data("DIA") < geracao.date()) ValidarDiaSemEmissao(tx, {cnpj, geracao.date()});
    const QString id = p->Texto("ID");
    if (!ItensConferem(tx, false, id, p->Inteiro("QT_ITENS"), p->Texto("HASH_ITENS")))
        Recusar("Posicao preservada diverge da contagem ou hash dos itens");
    TSelecaoEstoqueSC selecao = SelecionarEstoqueSC(produtos);
    // Replaces the selection's table with the items of this position, under the same alias, so
    // column references to TB_ESTOQUE_PAF still resolve. It depends on the exact text "from
    // TB_ESTOQUE_PAF" in the SQL: if that wording changes, the replacement silently does nothing.
    selecao.Sql.replace(QStringLiteral("from TB_ESTOQUE_PAF"),
                        QStringLiteral("from (select ID_PRODUTO, DESCRICAO, UNIDADE, QT_ESTOQUE from "
                                       "TB_PDV_ESTOQUE_ITEM where ID_POSICAO = :POSICAO) TB_ESTOQUE_PAF"));
    selecao.Parametros.append({QStringLiteral("POSICAO"), id});
    const QList<TEstoqueArquivoSC> linhas =
        LerEstoquesArquivoSC(AbrirSelecaoEstoqueSC(tx, selecao), produtos, p->DataHora("CAPTURADA_EM"), geracao);
    // Only a transaction opened here is ended. It was read-only, so undoing loses nothing; the
    // caller's stays open for its next reads.
    if (propria.Ativa()) propria.Desfazer();
    return linhas;
}

// Captures the opening without a sale, before the day's first emission. Calling it again on the
// same day returns the position already kept, with its original moment and terminal, even if
// another terminal asks.
TPosicaoEstoqueSC TPosicaoEstoqueSCFireDAC::Capturar(const QString& cnpj, int terminal) {
    // 32767 is the largest signed 16-bit value, the upper limit accepted for a terminal.
    if (cnpj.size() != 14 || terminal < 1 || terminal > 32767)
        Recusar("CNPJ e terminal validos sao obrigatorios para a posicao de estoque");
    for (const QChar c : cnpj)
        if (!c.isDigit() || c.unicode() > '9') Recusar("CNPJ deve conter quatorze digitos");
    // This method commits, which inside a caller's transaction would also commit the caller's
    // unfinished work.
    if (FConexao->EmTransacao()) Recusar("Captura de estoque exige transacao propria");
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Instantaneo());
    TravarEstabelecimento(tx, cnpj, "Estabelecimento SC nao corresponde ao CNPJ solicitado",
                          "Captura exige um unico estabelecimento na base");
    // One reading of the clock gives both the day and the capture time, so a call crossing
    // midnight cannot mix two days.
    const QDateTime agora = HoraPosicao();
    if (const auto p = tx.ConsultarRegistro(QStringLiteral("select ID, DIA, CAPTURADA_EM, TERMINAL, QT_ITENS, "
                                                           "HASH_ITENS from TB_PDV_ESTOQUE_POSICAO where CNPJ = :C and "
                                                           "DIA = :D"),
                                            {{"C", cnpj}, {"D", agora.date()}})) {
        if (!ItensConferem(tx, false, p->Texto("ID"), p->Inteiro("QT_ITENS"), p->Texto("HASH_ITENS")))
            Recusar("Posicao preservada diverge da contagem ou hash dos itens");
        tx.Confirmar();
        return PosicaoDe(*p, cnpj);
    }
    // Comes after the search for an existing position: once sales have begun, a repeated call must
    // still return the morning's capture instead of being refused.
    ValidarDiaSemEmissao(tx, {cnpj, agora.date()});
    TPosicaoEstoqueSC p;
    p.ID = NovoIdentificador();
    p.CNPJ = cnpj;
    p.Dia = agora.date();
    p.CapturadaEm = agora;
    p.Terminal = terminal;
    tx.Executar(QStringLiteral("insert into TB_PDV_ESTOQUE_POSICAO (ID, CNPJ, DIA, CAPTURADA_EM, TERMINAL, QT_ITENS, "
                               "HASH_ITENS) values (:ID, :C, :D, :N, :T, 0, :H)"),
                {{"ID", p.ID}, {"C", cnpj}, {"D", p.Dia}, {"N", agora}, {"T", terminal}, {"H", HashVazio}});
    // Copies the whole product register in one statement. A null stock is stored as zero, the same
    // value LerItens would read for it.
    tx.Executar(QStringLiteral("insert into TB_PDV_ESTOQUE_ITEM (ID_POSICAO, ID_PRODUTO, DESCRICAO, UNIDADE, "
                               "QT_ESTOQUE) select :ID, ID_PRODUTO, DESCRICAO, UNIDADE, coalesce(QT_ESTOQUE, 0) from "
                               "TB_PRODUTO"),
                {{"ID", p.ID}});
    std::tie(p.QuantidadeItens, p.HashItens) = SelarItens(tx, false, p.ID);
    // Commits only after the seal is written, so other transactions never see a position with its
    // count still at zero.
    tx.Confirmar();
    return p;
}

} // namespace Kestro::PDV::Fiscal
