/*
 * Links a card reversal made through the SiTef administration to a payment of a historic coupon
 * whose fiscal cancellation is confirmed. A proof is built from the order, the preserved financial
 * evidence and the administrative answer, and is stored with the payment method, the fiscal
 * evidence and a hash over the record. Loading builds the proof again from the same sources and
 * compares it with the stored text. The JSON written here is therefore a lasting format: changing
 * a member's name, order or number form makes existing records fail to load. The selection for the
 * operator runs the same proof over the candidates.
 */
#include "cancellation/historic/ConciliacaoTEFHistorica.h"

#include <QLocale>
#include <QSet>

#include "cancellation/historic/internal/Historico.h"
#include "foundation/core/Hash.h"
#include "foundation/core/Identificador.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Cancelamento {

using namespace BancoDados;
using namespace Interno;
using Vendas::TEscritorJson;
using Vendas::TUnidadeTrabalho;
using Vendas::TValorJson;

namespace {

// The creation time enters the record's hash in this form, to the millisecond, so a time that came
// back from the database rounded would break the hash.
const QString FormatoMomento = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");

// Accepts only the characters 0 to 9, unlike QChar::isDigit, which also takes digits of other
// scripts. An empty text is refused.
bool Digitos(QStringView t) {
    for (const QChar c : t)
        if (c < u'0' || c > u'9') return false;
    return !t.isEmpty();
}

// A bank amount: digits and at most one point, two decimals at most.
Currency ValorBancario(const QString& t) {
    // A missing amount is refused instead of being read as zero, because several callers test for
    // zero.
    if (t.isEmpty()) Operacao(QStringLiteral("Valor bancario ausente"));
    // Signs, commas and exponents stop here, so an amount cannot be negative.
    for (const QChar c : t)
        if ((c < u'0' || c > u'9') && c != u'.') Operacao(QStringLiteral("Valor bancario invalido"));
    const qsizetype ponto = t.indexOf(u'.');
    // For "12.345" the point is at 2 and the size is 6, which leaves 3 decimals and a refusal;
    // "12.5" leaves 1 and passes.
    if (ponto >= 0 && t.size() - ponto - 1 > 2) Operacao(QStringLiteral("Valor bancario com precisao inesperada"));
    const std::optional<Currency> v = Currency::FromString(t);
    if (!v) Operacao(QStringLiteral("Valor bancario invalido"));
    return *v;
}

// A member that is neither text nor number becomes an empty text, so it fails a comparison with a
// filled value and is refused by ValorBancario.
QString TextoExigido(const TValorJson& objeto, QStringView nome) {
    const TValorJson& m = MembroExigido(objeto, nome);
    return m.EhTexto() || m.EhNumero() ? m.Texto() : QString();
}

// The type counts as well as the value: a text "false" does not satisfy a demand for false.
bool LogicoExigido(const TValorJson& objeto, QStringView nome, bool valor) {
    const TValorJson& m = MembroExigido(objeto, nome);
    return m.EhLogico() && m.Logico() == valor;
}

// Anything but a boolean true reads as false here, whereas LogicoExigido treats a wrong type as a
// mismatch.
bool Verdadeiro(const TValorJson& objeto, QStringView nome) {
    const TValorJson& m = MembroExigido(objeto, nome);
    return m.EhLogico() && m.Logico();
}

QString HashTexto(const QString& json) { return Sha256Hex(json); }

// Identifies the original card transaction without naming the order, so the same transaction
// reached through two orders gives the same hash. The search for repeated reversals relies on
// this.
QString HashOriginal(const QString& cnpj, int terminal, const QString& rede, const QString& nsu, const QString& data,
                     const QString& ambiente) {
    TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"cnpj", cnpj);
    e.Membro(u"terminal", QString::number(terminal));
    e.Membro(u"rede", rede);
    e.Membro(u"nsu", nsu);
    e.Membro(u"data", data);
    e.Membro(u"ambiente", ambiente);
    e.FimObjeto();
    return HashTexto(e.Resultado());
}

// A missing row or a blank description falls back to the number, for example "Pagamento 7".
QString DescricaoFinalizadora(TUnidadeTrabalho& u, int id) {
    const auto r =
        u.Registro(QStringLiteral("select DESCRICAO from TB_FINALIZADORA where ID_FINALIZADORA = :F"), {{"F", id}});
    return r && !r->Texto(0).trimmed().isEmpty() ? r->Texto(0) : QStringLiteral("Pagamento ") + QString::number(id);
}

} // namespace

// This exact text goes into PROVA and is later compared as a whole. The amount is written in its
// invariant form so that the regional settings of the machine cannot alter it.
QString TProvaEstornoTEFHistorico::ParaJSON() const {
    TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"versao", u"1");
    e.Membro(u"pedido", Pedido);
    e.Membro(u"pedidoHash", PedidoHash);
    e.Membro(u"financeiroHash", FinanceiroHash);
    e.Membro(u"administracao", Administracao);
    e.Membro(u"rota", Rota);
    e.Membro(u"respostaHash", RespostaHash);
    e.Membro(u"nsuOriginal", NSUOriginal);
    e.Membro(u"nsuEstorno", NSUEstorno);
    e.Membro(u"rede", Rede);
    e.Membro(u"tipo", Tipo);
    e.Membro(u"dataOriginal", DataOriginal);
    e.Membro(u"originalHash", OriginalHash);
    e.Membro(u"valor", Valor.TextoInvariante());
    e.Membro(u"ambiente", Ambiente);
    e.FimObjeto();
    return e.Resultado();
}

// Covers the whole record except the hash itself, with the proof embedded as its JSON text. ID,
// creation time and fiscal evidence must therefore be filled in before this is called.
QString HashConciliacaoTEFHistorica(const TConciliacaoTEFHistorica& r) {
    TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"id", r.ID);
    e.Membro(u"pedido", r.Pedido);
    e.Membro(u"finalizadora", QString::number(r.Finalizadora));
    e.Membro(u"operador", QString::number(r.Operador));
    e.Membro(u"prova", r.Prova.ParaJSON());
    e.Membro(u"fiscalTentativa", r.FiscalTentativa);
    e.Membro(u"fiscalHash", r.FiscalHash);
    e.Chave(u"fiscalTardia");
    e.Logico(r.FiscalTardia);
    e.Membro(u"criada", r.CriadaEm.toString(FormatoMomento));
    e.FimObjeto();
    return HashTexto(e.Resultado());
}

// Works only on its arguments and refuses at the first group of rules that fails. It reads nothing
// from the database, so the callers must load the order, the evidence and the operation in the
// state they want to prove.
TProvaEstornoTEFHistorico ProvarEstornoTEFHistorico(const TPedidoCancelamentoHistorico& pedido,
                                                    const TOrigemFinanceiraHistorica& financeiro,
                                                    const TEF::TAdministracaoSiTef& adm, const QString& rota,
                                                    const QString& nsu) {
    // 1. The order and its financial origin, chained and unambiguous.
    bool ok = false;
    // A signature that cannot be computed counts as one that does not match, and gets the same
    // refusal.
    try {
        ok = pedido.Solicitacao.Assinatura(pedido.Origem) == pedido.Hash;
    } catch (const Exception&) {}
    // The chain runs from the order's signature to the hash kept by the financial origin, and from
    // there to a hash recomputed over its data. Breaking any link, or having more than one match,
    // ends the proof.
    if (!ok || financeiro.Pedido != pedido.Solicitacao.ID || financeiro.PedidoHash != pedido.Hash ||
        financeiro.DadosHash != Sha256Hex(financeiro.Dados) || !financeiro.CorrespondenciaUnica)
        Operacao(QStringLiteral("Origem financeira ausente, ambigua ou divergente"));

    // 2. A concluded, successful operation of this context.
    ok = adm.Estado == TEF::asConcluida && adm.Resposta.Sucesso &&
         (!adm.Resposta.ExigeConfirmacao || adm.ConfirmacaoEnviada) && adm.Pedido.CNPJ == pedido.Origem.CNPJ &&
         adm.Pedido.Terminal == pedido.Solicitacao.Terminal && !rota.isEmpty() && rota == adm.Pedido.Rota;
    // Validation can only turn the result false, and its own messages are replaced by the one
    // below. An answer that asked for confirmation counts only once that was sent; one that did
    // not ask needs none.
    try {
        adm.Pedido.Validar();
        adm.Resposta.Validar();
    } catch (const Exception&) {
        ok = false;
    }
    if (!ok) Operacao(QStringLiteral("Estorno administrativo sem conclusao ou de outro contexto"));

    // 3.-8. The original transaction as preserved.
    const TValorJson dados = LerObjeto(financeiro.Dados, QStringLiteral("Evidencia financeira ilegivel"));
    int64_t correspondencias = 0;
    const TValorJson* c = dados.Membro(u"correspondencias");
    // The preserved data must repeat the order's identity and hashes and state exactly one match,
    // in addition to the fields compared above.
    if (TextoMembro(&dados, u"versao") != u"1" || TextoMembro(&dados, u"pedido") != financeiro.Pedido ||
        TextoMembro(&dados, u"pedidoHash") != pedido.Hash ||
        TextoMembro(&dados, u"comercialHash") != financeiro.ComercialHash || !c || !c->Inteiro(correspondencias) ||
        correspondencias != 1)
        Operacao(QStringLiteral("Identidade financeira divergente"));
    const TValorJson* cartao = nullptr;
    // Counting every card with this NSU makes a duplicate a refusal, where stopping at the first
    // would have picked one arbitrarily.
    int iguais = 0;
    for (const TValorJson& l : Linhas(dados, u"cartoes"))
        if (TextoMembro(&l, u"NSU_TRANSACAO") == nsu) {
            cartao = &l;
            ++iguais;
        }
    // An empty NSU is refused even when one card matches it, since a card stored without an NSU
    // would otherwise be accepted.
    if (nsu.isEmpty() || iguais != 1) Operacao(QStringLiteral("NSU original ausente ou ambiguo"));
    // No recorded manager is acceptable; a recorded one must be one of these two names, in upper
    // or lower case.
    const QString gerenciador = TextoMembro(cartao, u"GERENCIADOR");
    if (!gerenciador.isEmpty() && gerenciador.compare(u"gpCliSiTef", Qt::CaseInsensitive) != 0 &&
        gerenciador.compare(u"CliSiTef", Qt::CaseInsensitive) != 0)
        Operacao(QStringLiteral("Gerenciador original exige conciliacao especifica"));
    // Each of the three amounts must be present and zero. An empty text is refused by
    // ValorBancario before the comparison.
    for (const char16_t* adicional : {u"VL_TEFSAQUE", u"VL_TEFDESCONTO", u"VL_TEFTAXASERVICO"})
        if (!ValorBancario(TextoMembro(cartao, adicional)).IsZero())
            Operacao(QStringLiteral("Transacao original com valores adicionais exige conciliacao"));
    const Currency original = ValorBancario(TextoMembro(cartao, u"VL_PAGO"));
    const QString transacao = TextoMembro(cartao, u"DT_TRANSACAO");
    const QDate dia(transacao.mid(0, 4).toInt(), transacao.mid(5, 2).toInt(), transacao.mid(8, 2).toInt());
    // The 23 characters are those of a date and time with milliseconds, as in
    // "2026-03-20T10:00:00.000", which gives 20260320 below. A part that is not a number turns
    // into 0 in toInt, and QDate then reports the day as invalid.
    if (transacao.size() != 23 || !Digitos(QStringView(transacao).mid(0, 4)) ||
        !Digitos(QStringView(transacao).mid(5, 2)) || !Digitos(QStringView(transacao).mid(8, 2)) || !dia.isValid())
        Operacao(QStringLiteral("Data original incompleta"));
    const QString dataOriginal = dia.toString(QStringLiteral("yyyyMMdd"));

    // 9.-10. The administrative answer, its date and SiTef session.
    const TValorJson conteudo = LerObjeto(adm.Resposta.Conteudo, QStringLiteral("Resposta administrativa ilegivel"));
    const QString dataDocumento = TextoExigido(conteudo, u"data_documento");
    if (dataDocumento.size() != 14) Operacao(QStringLiteral("Data administrativa incompleta"));
    // Digits alone are not enough: 20261320100000 has 14 of them but month 13, and the parse
    // rejects it.
    if (!Digitos(dataDocumento) || !QDateTime::fromString(dataDocumento, QStringLiteral("yyyyMMddHHmmss")).isValid())
        Operacao(QStringLiteral("Data administrativa invalida"));
    // Only environment 1 means production; every other value is compared as HOMOLOGACAO.
    const QString ambiente = pedido.Origem.Ambiente == 1 ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");
    if (TextoExigido(conteudo, u"ambiente_sitef") != ambiente ||
        TextoExigido(conteudo, u"servidor_sitef").trimmed().isEmpty() ||
        TextoExigido(conteudo, u"loja_sitef").trimmed().isEmpty() ||
        TextoExigido(conteudo, u"terminal_sitef").trimmed().isEmpty())
        Operacao(QStringLiteral("Ambiente ou identidade da sessao bancaria divergente"));

    // 11. The answer is this operation's cancellation of that transaction.
    const QString versaoTexto = TextoExigido(conteudo, u"versao");
    // Versions other than 2 and 3 become 0, which the next condition refuses. The number is kept
    // because the modality rules below depend on it.
    const int versao = versaoTexto == u"2" ? 2 : versaoTexto == u"3" ? 3 : 0;
    // The answer must repeat the data of the operation it is attached to. Terminal and operator
    // are compared as text, so terminal 3 has to appear as "3" and not as "03".
    ok = TextoExigido(conteudo, u"origem") == u"KAC_SITEF_ADMIN" && versao != 0 &&
         TextoExigido(conteudo, u"pedido") == adm.Pedido.ID && TextoExigido(conteudo, u"cnpj") == pedido.Origem.CNPJ &&
         TextoExigido(conteudo, u"terminal") == QString::number(pedido.Solicitacao.Terminal) &&
         TextoExigido(conteudo, u"operador") == QString::number(adm.Pedido.Operador) &&
         TextoExigido(conteudo, u"rota") == rota && TextoExigido(conteudo, u"documento") == adm.Resposta.Documento &&
         TextoExigido(conteudo, u"nsu") == adm.Resposta.NSU && TextoExigido(conteudo, u"rede") == adm.Resposta.Rede;
    // The call stands to the left of ok so that it runs even after an earlier mismatch; the other
    // way round, a false ok would skip the lookup of the demanded member.
    ok = LogicoExigido(conteudo, u"sucesso", true) && ok;
    ok = LogicoExigido(conteudo, u"aprovada", true) && ok;
    // The answer itself must say that no confirmation had been sent. Whether it went out is taken
    // from the operation's own state, checked in step 2.
    ok = LogicoExigido(conteudo, u"cnf_enviado", false) && ok;
    ok = LogicoExigido(conteudo, u"confirmar", adm.Resposta.ExigeConfirmacao) && ok;
    // These two members tie the answer to the chosen card transaction; the earlier ones only tie
    // it to the operation.
    ok = TextoExigido(conteudo, u"nsu_cancelado") == nsu && ok;
    ok = TextoExigido(conteudo, u"data_cancelada") == dataOriginal && ok;
    if (!ok) Operacao(QStringLiteral("Resposta nao comprova o cancelamento da transacao original"));

    // 12. The function and modality fit the original card's kind.
    const QString tipo = TextoMembro(cartao, u"TIPO");
    bool numero = false;
    int funcao = TextoExigido(conteudo, u"funcao").toInt(&numero);
    // A function that is not a number becomes 0, which is not in the accepted list.
    if (!numero) funcao = 0;
    // The modality may be empty, in which case the function and the credit and debit flags have to
    // decide.
    const QString modalidade = TextoMembro(&conteudo, u"modalidade_cancelamento");
    const bool credito = Verdadeiro(conteudo, u"credito");
    const bool debito = Verdadeiro(conteudo, u"debito");
    const bool corresponde = (tipo == u"C" && modalidade == u"0200") || (tipo == u"D" && modalidade == u"0100");
    if (!modalidade.isEmpty() && !corresponde)
        Operacao(QStringLiteral("Modalidade de cancelamento diverge da transacao original"));
    // Function 110 does not tell credit from debit, so it needs a version 3 answer whose modality
    // agrees with the card.
    if (funcao == 110 && (versao != 3 || !corresponde))
        Operacao(QStringLiteral("Menu administrativo sem modalidade de cancelamento correspondente"));
    // Function 210 fits only kind C and 211 only kind D, while 200 needs a flag or a modality to
    // tell which. For a card of kind C, function 200 with both flags false and modality "0200"
    // passes in version 3 and is refused in version 2.
    ok = (funcao == 110 || funcao == 200 || funcao == 210 || funcao == 211) && (funcao != 210 || tipo == u"C") &&
         (funcao != 211 || tipo == u"D") && (tipo == u"C" || tipo == u"D") && !(credito && debito) &&
         (!credito || tipo == u"C") && (!debito || tipo == u"D") &&
         (funcao != 200 || credito || debito || (versao == 3 && !modalidade.isEmpty()));
    if (!ok) Operacao(QStringLiteral("Funcao/modalidade administrativa nao corresponde ao estorno"));

    // 13. Network and values.
    const Currency valorTotal = ValorBancario(TextoExigido(conteudo, u"valor_total"));
    const Currency valorOriginal = ValorBancario(TextoExigido(conteudo, u"valor_original"));
    const Currency saque = ValorBancario(TextoExigido(conteudo, u"saque"));
    const Currency desconto = ValorBancario(TextoExigido(conteudo, u"desconto"));
    const Currency taxa = ValorBancario(TextoExigido(conteudo, u"taxa_servico"));
    // Only a full reversal passes: for an original of 50.00 the total must be 50.00, and 30.00 is
    // refused. The original value in the answer may be zero, but if it is filled it must agree as
    // well.
    if (!(original > Currency()) || valorTotal != original || (!valorOriginal.IsZero() && valorOriginal != original) ||
        !saque.IsZero() || !desconto.IsZero() || !taxa.IsZero() || TextoMembro(cartao, u"REDE") != adm.Resposta.Rede ||
        adm.Resposta.NSU.isEmpty())
        Operacao(QStringLiteral("Rede ou valores do estorno divergem do original"));

    // 14. The proof.
    TProvaEstornoTEFHistorico p;
    p.Pedido = pedido.Solicitacao.ID;
    p.PedidoHash = pedido.Hash;
    p.FinanceiroHash = financeiro.DadosHash;
    p.Administracao = adm.Pedido.ID;
    p.Rota = rota;
    // The hash is taken over the answer's text exactly as stored, so even a change of spacing
    // alters the proof.
    p.RespostaHash = HashTexto(adm.Resposta.Conteudo);
    p.NSUOriginal = nsu;
    p.NSUEstorno = adm.Resposta.NSU;
    p.Rede = adm.Resposta.Rede;
    p.Valor = original;
    p.Tipo = tipo;
    p.DataOriginal = dataOriginal;
    p.Ambiente = ambiente;
    // Reads the network from the proof, so it has to come after Rede is set.
    p.OriginalHash = HashOriginal(pedido.Origem.CNPJ, pedido.Solicitacao.Terminal, p.Rede, nsu, dataOriginal, ambiente);
    return p;
}

// The net value is what was paid less the change: 50.00 paid with 3.50 of change gives 46.50. One
// entry is made per preserved row, so a payment method that occurs twice appears twice.
QList<TFormaConciliacaoHistorica> FormasHistoricas(const TOrigemComercialHistorica& comercial) {
    const TValorJson dados = LerObjeto(comercial.Dados, QStringLiteral("Origem comercial ilegivel"));
    QList<TFormaConciliacaoHistorica> formas;
    for (const TValorJson& f : Linhas(dados, u"finalizadoras")) {
        TFormaConciliacaoHistorica forma;
        forma.ID = TextoMembro(&f, u"ID_FINALIZADORA").toInt();
        forma.Liquido = Currency::Parse(TextoMembro(&f, u"VL_PAGO")) - Currency::Parse(TextoMembro(&f, u"VL_TROCO"));
        formas.append(forma);
    }
    return formas;
}

// The method must occur exactly once with a net value above zero. Two rows of the same method are
// refused and not added up, as a reversal could not be assigned to one of them.
Currency LiquidoFinalizadoraHistorica(const TOrigemComercialHistorica& comercial, int finalizadora) {
    int iguais = 0;
    Currency liquido;
    for (const TFormaConciliacaoHistorica& f : FormasHistoricas(comercial))
        if (f.ID == finalizadora) {
            ++iguais;
            liquido = f.Liquido;
        }
    if (iguais != 1 || !(liquido > Currency())) Operacao(QStringLiteral("Finalizadora original sem valor a devolver"));
    return liquido;
}

// Interprets the preserved XML again instead of relying on a recorded outcome. The caller supplies
// both messages: divergente for evidence that is not the one referred to, semProva for evidence
// that does not show a confirmed cancellation.
void ConferirProvaFiscalHistorica(IEnvioCancelamentoHistorico& envios, ILeitorRetornoCancelamentoNFCe& leitor,
                                  const QString& pedido, const QString& tentativa, const QString& hash, bool tardia,
                                  const QString& divergente, const QString& semProva) {
    TTentativaEventoHistorico t;
    // Only EArgumentException is turned into the caller's message; other exceptions pass through
    // unchanged.
    try {
        t = envios.Carregar(tentativa);
    } catch (const EArgumentException&) {
        Operacao(divergente);
    }
    // The flag chooses between the two XML texts of the attempt. A wrong flag selects the other
    // text, which then fails on being empty or on its hash.
    const QString xml = tardia ? t.XMLTardio : t.XMLRetorno;
    if (t.Pedido != pedido || xml.isEmpty() || Sha256Hex(xml) != hash) Operacao(divergente);
    const Fiscal::TPedidoCancelamentoNFCe evento = envios.Pedido(pedido);
    // The reader is told whether the attempt was a query, since the XML is then the answer to a
    // query and not to the event itself.
    const TRetornoCancelamentoSubstituicao r = leitor.Interpretar(evento, xml, t.Acao == u"CONSULTA");
    // A confirmed result is not enough on its own: the XML, key, environment, event type, sequence
    // and status code must agree too, and a protocol and registration time must be present.
    if (r.Tipo != Fiscal::rcConfirmado || r.XML != xml || r.Chave != evento.Chave || r.Ambiente != evento.Ambiente ||
        r.TipoEvento != 110111 || r.Sequencia != 1 || (r.CStat != 135 && r.CStat != 155) || r.Protocolo.isEmpty() ||
        !r.RegistradoEm.isValid())
        Operacao(semProva);
}

// Members are initialised in the order the class declares them, not in the order of this list.
// FLeitor takes evento by move, so it has to be declared after the members that still read it.
TConciliacoesTEFHistoricasFireDAC::TConciliacoesTEFHistoricasFireDAC(
    std::shared_ptr<TConexao> conexao, std::shared_ptr<ILeitorDocumentoHistorico> documento,
    std::shared_ptr<ILeitorConsultaHistorica> consulta, std::shared_ptr<IValidadorPedidoCancelamentoNFCe> meta,
    std::shared_ptr<ILeitorRetornoCancelamentoNFCe> evento)
    : FConexao(conexao && evento ? conexao : throw EArgumentNilException(QStringLiteral("Conexao/Leitor"))),
      FPedidos(conexao, documento), FFinanceiro(conexao, documento), FAdmin(conexao),
      FEnvios(conexao, documento, std::move(consulta), std::move(meta), evento), FLeitor(std::move(evento)) {}

TConciliacaoTEFHistorica TConciliacoesTEFHistoricasFireDAC::Carregar(const QString& id) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    return Carregar(u, id);
}

// Treats the row as a claim to be proved again: the bank proof, the value limit, the record's hash
// and the fiscal evidence are all checked before it is returned. A change in any source therefore
// makes the record unreadable.
TConciliacaoTEFHistorica TConciliacoesTEFHistoricasFireDAC::Carregar(TUnidadeTrabalho& u, const QString& id) {
    const auto l = u.Registro(QStringLiteral("select ID, ID_PEDIDO, FINALIZADORA, ID_ADMIN, ORIGINAL_HASH, PROVA, "
                                             "REGISTRO_HASH, FISCAL_TENTATIVA, FISCAL_HASH, FISCAL_TARDIA, OPERADOR, "
                                             "CRIADA_EM from TB_PDV_HIST_TEF_CONC where ID = :I"),
                              {{"I", id}});
    if (!l) Argumento(QStringLiteral("Conciliacao historica nao encontrada"));
    TConciliacaoTEFHistorica r;
    r.ID = l->Texto("ID");
    r.Pedido = l->Texto("ID_PEDIDO");
    r.Finalizadora = l->Inteiro("FINALIZADORA");
    r.Operador = l->Inteiro("OPERADOR");
    r.CriadaEm = l->DataHora("CRIADA_EM");
    r.Hash = l->Texto("REGISTRO_HASH");
    r.FiscalTentativa = l->Texto("FISCAL_TENTATIVA");
    r.FiscalHash = l->Texto("FISCAL_HASH");
    r.FiscalTardia = l->Texto("FISCAL_TARDIA") == u"S";

    const QString evidencia = QStringLiteral("Evidencia bancaria da conciliacao diverge dos arquivos preservados");
    const QString guardada = l->Texto("PROVA");
    const TValorJson prova = LerObjeto(guardada, evidencia);
    const TPedidoCancelamentoHistorico pedido = FPedidos.Carregar(u, r.Pedido);
    const TEF::TAdministracaoSiTef adm = FAdmin.Carregar(u.Transacao(), l->Texto("ID_ADMIN"));
    const TOrigemFinanceiraHistorica financeiro = FFinanceiro.Carregar(u, r.Pedido);
    // Only the route and the original NSU are taken from the stored proof, because they select
    // what to prove; the remaining fields are derived again from the sources.
    r.Prova = ProvarEstornoTEFHistorico(pedido, financeiro, adm, TextoMembro(&prova, u"rota"),
                                        TextoMembro(&prova, u"nsuOriginal"));
    // ORIGINAL_HASH is compared apart from the text because the searches for repeated reversals
    // use that column and never open the proof.
    if (r.Prova.ParaJSON() != guardada || r.Prova.OriginalHash != l->Texto("ORIGINAL_HASH")) Operacao(evidencia);

    const TOrigemComercialHistorica comercial = FFinanceiro.Comercial().Carregar(u, r.Pedido);
    if (r.Operador <= 0 || !Preenchida(r.CriadaEm) ||
        LiquidoFinalizadoraHistorica(comercial, r.Finalizadora) < r.Prova.Valor ||
        HashConciliacaoTEFHistorica(r) != r.Hash)
        Operacao(QStringLiteral("Registro de conciliacao perdeu integridade"));
    ConferirProvaFiscalHistorica(FEnvios, *FLeitor, r.Pedido, r.FiscalTentativa, r.FiscalHash, r.FiscalTardia,
                                 QStringLiteral("Prova fiscal da conciliacao diverge do diario"),
                                 QStringLiteral("Conciliacao sem cancelamento fiscal comprovado"));
    return r;
}

// Each record passes the full checks of Carregar, so one that fails them makes the whole listing
// fail. The ID settles the order of records created at the same instant.
QList<TConciliacaoTEFHistorica> TConciliacoesTEFHistoricasFireDAC::Listar(const QString& pedido) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    QList<TConciliacaoTEFHistorica> lista;
    for (const TRegistro& l : u.Linhas(QStringLiteral("select ID from TB_PDV_HIST_TEF_CONC where ID_PEDIDO = :P "
                                                      "order by CRIADA_EM, ID"),
                                       {{"P", pedido}}))
        lista.append(Carregar(u, l.Texto(0)));
    return lista;
}

// Gathers what the operator can choose from, without writing anything: payment methods, card
// transactions and the reversals that prove one of them.
TSelecaoConciliacaoHistorica TConciliacoesTEFHistoricasFireDAC::Selecao(const QString& id,
                                                                        const std::function<QString()>& rotaSiTef) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    const TPedidoCancelamentoHistorico pedido = FPedidos.Carregar(u, id);
    const QString& p = pedido.Solicitacao.ID;
    const TOrigemFinanceiraHistorica financeiro = FFinanceiro.Carregar(u, p);
    const TOrigemComercialHistorica comercial = FFinanceiro.Comercial().Carregar(u, p);
    TSelecaoConciliacaoHistorica s;
    // Needed before the card loop, which looks among these records for the one that already covers
    // each transaction.
    s.Registros = Listar(p);
    TConfirmacaoCancelamentoNFCe prova;
    s.FiscalConfirmado = FEnvios.TentarObterConfirmacao(p, prova);
    for (TFormaConciliacaoHistorica f : FormasHistoricas(comercial)) {
        f.Descricao = DescricaoFinalizadora(u, f.ID);
        s.Formas.append(f);
    }
    const TValorJson dados = LerObjeto(financeiro.Dados, QStringLiteral("Evidencia financeira ilegivel"));
    for (const TValorJson& c : Linhas(dados, u"cartoes")) {
        TTransacaoConciliacaoHistorica t;
        t.NSU = TextoMembro(&c, u"NSU_TRANSACAO");
        t.Rede = TextoMembro(&c, u"REDE");
        t.Data = TextoMembro(&c, u"DT_TRANSACAO");
        t.Valor = TextoMembro(&c, u"VL_PAGO");
        // A transaction with a record carries its ID, and the candidate search below skips it.
        for (const TConciliacaoTEFHistorica& r : s.Registros)
            if (r.Prova.NSUOriginal == t.NSU) t.Conciliacao = r.ID;
        s.Transacoes.append(t);
    }
    // Leaving here also means that rotaSiTef is not called for a coupon without cards.
    if (s.Transacoes.isEmpty()) return s; // nothing to reverse at SiTef
    // Without a callback the route is empty, and since the proof refuses an empty route no
    // candidate is offered.
    const QString rota = rotaSiTef ? rotaSiTef() : QString();

    QSet<QString> administracoes, originais;
    // Reads the records of all orders, because an operation or an original transaction may already
    // have been used by another one.
    for (const TRegistro& l : u.Linhas(QStringLiteral("select ID_ADMIN, ORIGINAL_HASH from TB_PDV_HIST_TEF_CONC"))) {
        administracoes.insert(l.Texto(0));
        originais.insert(l.Texto(1));
    }
    for (const TEF::TAdministracaoSiTef& a : FAdmin.Listar(pedido.Solicitacao.Terminal)) {
        // Discards the operations that could not pass before the costlier proof is tried for each
        // open transaction.
        if (a.Pedido.CNPJ != pedido.Origem.CNPJ || a.Pedido.Rota != rota || a.Estado != TEF::asConcluida ||
            !a.Resposta.Sucesso || administracoes.contains(a.Pedido.ID))
            continue;
        for (const TTransacaoConciliacaoHistorica& t : std::as_const(s.Transacoes)) {
            if (!t.Conciliacao.isEmpty()) continue;
            TProvaEstornoTEFHistorico e;
            try {
                e = ProvarEstornoTEFHistorico(pedido, financeiro, a, rota, t.NSU);
            } catch (const Exception&) {
                continue; // the reason is given when the operator tries it
            }
            // Catches an original already reconciled under another order, which the check on this
            // order's own records cannot see.
            if (originais.contains(e.OriginalHash)) continue;
            s.Administracoes.append({t.NSU, a.Pedido.ID,
                                     e.Rede + QStringLiteral(" / estorno ") + e.NSUEstorno + QStringLiteral(" / ") +
                                         Vendas::FormatarNumero(e.Valor, 2, 2, true, QLocale()) +
                                         QStringLiteral(" / documento ") + a.Resposta.Documento});
        }
    }
    return s;
}

// Holds its locks from the first check to the commit, so two requests cannot use the same
// operation or exceed the same payment method side by side. Repeating a request that succeeded
// returns the existing record.
TConciliacaoTEFHistorica TConciliacoesTEFHistoricasFireDAC::Conciliar(const QString& id, const QString& nsu,
                                                                      const QString& administracao, const QString& rota,
                                                                      int finalizadora, int operador) {
    ExigirSemTransacao(*FConexao, QStringLiteral("Conciliacao exige transacao propria"));
    if (finalizadora < 1 || operador < 1) Argumento(QStringLiteral("Informe finalizadora e operador"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    // With false, the lock covers the preserved document and the order but not the legacy coupon.
    // Holding the order keeps the sum computed further down valid until the commit.
    const TPedidoCancelamentoHistorico pedido = FPedidos.Bloquear(u, id, false);
    const QString& p = pedido.Solicitacao.ID;
    const TConfirmacaoCancelamentoNFCe confirmacao = FEnvios.ObterConfirmacao(p);
    // The operation is locked before it is read, which makes requests from different orders for
    // the same reversal exclude each other.
    if (!u.Registro(QStringLiteral("select ID from TB_PDV_TEF_ADMIN where ID = :A with lock"), {{"A", administracao}}))
        Operacao(QStringLiteral("Administracao nao encontrada"));
    const TEF::TAdministracaoSiTef adm = FAdmin.Carregar(u.Transacao(), administracao);
    const TOrigemFinanceiraHistorica financeiro = FFinanceiro.Carregar(u, p);
    const TProvaEstornoTEFHistorico prova = ProvarEstornoTEFHistorico(pedido, financeiro, adm, rota, nsu);

    // Either key is enough to find an earlier record. It is returned only if order, payment method
    // and proof are all equal; the operator is not compared, so another operator may repeat the
    // request.
    if (const auto existente =
            u.Registro(QStringLiteral("select first 1 ID from TB_PDV_HIST_TEF_CONC where ID_ADMIN = :A or "
                                      "ORIGINAL_HASH = :H"),
                       {{"A", adm.Pedido.ID}, {"H", prova.OriginalHash}})) {
        const TConciliacaoTEFHistorica r = Carregar(u, existente->Texto(0));
        if (r.Pedido != p || r.Finalizadora != finalizadora || r.Prova.ParaJSON() != prova.ParaJSON())
            Operacao(QStringLiteral("Estorno ja vinculado a outra conciliacao"));
        u.Confirmar();
        return r;
    }
    // Starts with the new reversal and adds those already recorded for the same method. With a net
    // value of 100.00 and 60.00 recorded, a further 40.00 fits exactly, while 50.00 makes 110.00
    // and is refused.
    Currency soma = prova.Valor;
    for (const TRegistro& l : u.Linhas(QStringLiteral("select ID from TB_PDV_HIST_TEF_CONC where ID_PEDIDO = :P and "
                                                      "FINALIZADORA = :F"),
                                       {{"P", p}, {"F", finalizadora}}))
        soma += Carregar(u, l.Texto(0)).Prova.Valor;
    if (LiquidoFinalizadoraHistorica(FFinanceiro.Comercial().Carregar(u, p), finalizadora) < soma)
        Operacao(QStringLiteral("Estornos excedem o valor original da finalizadora"));

    TConciliacaoTEFHistorica r;
    r.ID = NovoIdentificador();
    r.Pedido = p;
    r.Finalizadora = finalizadora;
    r.Operador = operador;
    r.Prova = prova;
    r.FiscalTentativa = confirmacao.IDTentativa;
    r.FiscalHash = confirmacao.XMLHash;
    r.FiscalTardia = confirmacao.RespostaTardia;
    r.CriadaEm = MomentoRegistro();
    // Has to come last, after every field the hash covers has been set.
    r.Hash = HashConciliacaoTEFHistorica(r);
    u.Executar(
        QStringLiteral("insert into TB_PDV_HIST_TEF_CONC (ID, ID_PEDIDO, FINALIZADORA, ID_ADMIN, ORIGINAL_HASH, "
                       "PROVA, REGISTRO_HASH, FISCAL_TENTATIVA, FISCAL_HASH, FISCAL_TARDIA, OPERADOR, CRIADA_EM) "
                       "values (:I, :P, :F, :A, :OH, :PR, :RH, :FT, :FH, :TD, :O, :C)"),
        {{"I", r.ID},
         {"P", p},
         {"F", finalizadora},
         {"A", adm.Pedido.ID},
         {"OH", prova.OriginalHash},
         {"PR", prova.ParaJSON()},
         {"RH", r.Hash},
         {"FT", r.FiscalTentativa},
         {"FH", r.FiscalHash},
         {"TD", r.FiscalTardia ? QStringLiteral("S") : QStringLiteral("N")},
         {"O", operador},
         {"C", r.CriadaEm}});
    // The record is read back before the commit, so the full checks run on the stored values; a
    // time or text altered by storage raises an exception and nothing is confirmed.
    r = Carregar(u, r.ID);
    u.Confirmar();
    return r;
}

} // namespace Kestro::PDV::Cancelamento
