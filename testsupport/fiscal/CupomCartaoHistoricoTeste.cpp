/*
 * Turns a plain legacy coupon into one split between cash and card, and builds the SiTef reversal
 * that a test can set against that card. The coupon comes from InserirCupomHistorico and its
 * payments are then rewritten in the database. On the reversal side, AdministracaoSiTefTeste takes
 * the default answer from ConteudoEstornoSiTefTeste, applies the test's changes and copies fields
 * out of the result; GravarAdministracaoSiTefTeste then hashes and stores it. Any change to the
 * operation has to be made before it is stored, because the hashes are taken at that point.
 */
#include "testsupport/fiscal/CupomCartaoHistoricoTeste.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

#include "foundation/core/Currency.h"
#include "foundation/core/Hash.h"

namespace Kestro::Teste {

// `opcoes` is taken by value, so the price, ICMS and XML callback set below don't reach the
// caller's copy. They also override whatever the caller had put in those three.
TCupomHistorico InserirCupomCartaoHistorico(TBancoFiscalTeste& dados, TSimuladorSefaz* sefaz,
                                            TOpcoesCupomHistorico opcoes, const QList<TCartaoHistoricoTeste>& cartoes) {
    opcoes.Nota.Preco = QStringLiteral("150.00");
    opcoes.Nota.ValorICMS = QStringLiteral("27.00");
    // The pattern is greedy, so it spans from the first detPag to the last one on the same line
    // and replaces them together. The two new payments, 100.00 and 50.00, add up to the price of
    // 150.00.
    opcoes.Nota.AjustarXml = [](QByteArray& xml) {
        const QString pag = QStringLiteral("<detPag><tPag>01</tPag><vPag>100.00</vPag></detPag><detPag><tPag>03"
                                           "</tPag><vPag>50.00</vPag><card><tpIntegra>1</tpIntegra></card>"
                                           "</detPag>");
        xml = QString::fromUtf8(xml).replace(QRegularExpression(QStringLiteral("<detPag>.*</detPag>")), pag).toUtf8();
    };
    const TCupomHistorico c = InserirCupomHistorico(dados, sefaz, opcoes);
    // The plain coupon has a single payment row for its whole total, here cut from 150 to 100. The
    // row is found by joining to the coupon through its key, because DT_EMISSAO holds a digit that
    // c.Emissao lacks and a comparison with that value would miss it.
    dados.Sql(QStringLiteral("update TB_CUPOM_FINALIZADORA F set VL_PAGO = 100, VL_LIQUIDO = 100 where exists "
                             "(select 1 from TB_CUPOM C where C.ECF = F.ECF and C.DT_EMISSAO = F.DT_EMISSAO and "
                             "C.DFE_CHAVE = :K)"),
              {{"K", c.Chave}});
    // The second payment copies DT_EMISSAO straight from the coupon row, which keeps the extra
    // digit and so the link between the two tables.
    dados.Sql(QStringLiteral("insert into TB_CUPOM_FINALIZADORA (ECF, DT_EMISSAO, ID_FINALIZADORA, VL_PAGO, "
                             "VL_TROCO, VL_LIQUIDO) select ECF, DT_EMISSAO, 2, :V, 0, :V from TB_CUPOM where ECF "
                             "= :T and DFE_CHAVE = :K"),
              {{"T", c.Terminal}, {"K", c.Chave}, {"V", Currency::Parse(u"50")}});
    // Gives each coupon its own minute so that cards with the same NSU on one terminal don't
    // collide. Coupon 1 starts 60 seconds after EmissaoCartaoTeste, at 10:01:30.125, and its
    // second card falls at 61; coupon 2 starts at 120. More than 60 cards on a coupon would run
    // into the next coupon's minute.
    int segundo = 60 * opcoes.Numero;
    // An empty list leaves a coupon with a card payment but no card transaction behind it.
    for (const TCartaoHistoricoTeste& cartao : cartoes)
        dados.Sql(QStringLiteral("insert into TB_CUPOM_CARTAO (ECF, NSU_TRANSACAO, DT_TRANSACAO, TIPO, "
                                 "CONFIRMADA, REDE, ADMINISTRADORA, AUTORIZACAO, CUPOM_VINCULADO, VL_PAGO) "
                                 "values (:T, :N, dateadd(:S second to cast(:D as timestamp)), :TP, 'S', "
                                 "'CIELO', 'VISA', 'A1', :C, cast(:V as numeric(18,2)))"),
                  {{"T", c.Terminal},
                   {"N", cartao.NSU},
                   {"S", segundo++},
                   {"D", EmissaoCartaoTeste},
                   {"TP", cartao.Tipo},
                   {"C", c.COO},
                   {"V", cartao.Valor}});
    return c;
}

// Two NSUs appear here: the reversal's own is the card's with a 9 in front, so 000777 gives
// 9000777, while nsu_cancelado names the card being reversed. `valor` fills both the total and the
// original value, which makes it a full reversal unless a test changes one of them.
QJsonObject ConteudoEstornoSiTefTeste(const TContextoAdministracaoTeste& contexto, const QString& id,
                                      const QString& nsu, const QString& valor) {
    return QJsonObject{{"origem", "KAC_SITEF_ADMIN"},
                       {"versao", "2"},
                       {"pedido", id},
                       {"cnpj", contexto.CNPJ},
                       {"terminal", QString::number(contexto.Terminal)},
                       {"operador", QString::number(contexto.Operador)},
                       {"rota", contexto.Rota},
                       {"documento", "555"},
                       {"nsu", "9" + nsu},
                       {"rede", "CIELO"},
                       {"sucesso", true},
                       {"aprovada", true},
                       {"cnf_enviado", false},
                       {"confirmar", false},
                       {"nsu_cancelado", nsu},
                       {"data_cancelada", "20260110"},
                       {"funcao", "210"},
                       {"credito", true},
                       {"debito", false},
                       {"valor_total", valor},
                       {"valor_original", valor},
                       {"saque", "0.00"},
                       {"desconto", "0.00"},
                       {"taxa_servico", "0.00"},
                       {"data_documento", "20260320101500"},
                       {"ambiente_sitef", "HOMOLOGACAO"},
                       {"servidor_sitef", "127.0.0.1"},
                       {"loja_sitef", "00000000"},
                       {"terminal_sitef", "SE000001"}};
}

PDV::TEF::TAdministracaoSiTef AdministracaoSiTefTeste(const TContextoAdministracaoTeste& contexto,
                                                      const QJsonObject& ajuste, const QString& nsu,
                                                      const QString& valor) {
    PDV::TEF::TAdministracaoSiTef a;
    a.Pedido.ID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    a.Pedido.CNPJ = contexto.CNPJ;
    a.Pedido.Rota = contexto.Rota;
    a.Pedido.Terminal = contexto.Terminal;
    a.Pedido.Operador = contexto.Operador;
    a.Estado = PDV::TEF::asConcluida;
    QJsonObject conteudo = ConteudoEstornoSiTefTeste(contexto, a.Pedido.ID, nsu, valor);
    // Applied before the fields are copied out, so a changed "rede" reaches both the answer's
    // field and its JSON text. Since null means removal, a test can't put a JSON null in the
    // content this way.
    for (auto it = ajuste.begin(); it != ajuste.end(); ++it)
        if (it.value().isNull())
            conteudo.remove(it.key());
        else
            conteudo.insert(it.key(), it.value());
    // Sucesso is fixed, so changing "sucesso" through `ajuste` alters the JSON text alone. The
    // three fields after it become empty strings when their member was removed or isn't a string.
    a.Resposta.Sucesso = true;
    a.Resposta.Rede = conteudo.value(u"rede").toString();
    a.Resposta.NSU = conteudo.value(u"nsu").toString();
    a.Resposta.Documento = conteudo.value(u"documento").toString();
    a.Resposta.Conteudo = QString::fromUtf8(QJsonDocument(conteudo).toJson(QJsonDocument::Compact));
    a.Resposta.ViaCliente = QStringLiteral("CANCELAMENTO CIELO\nVIA CLIENTE");
    a.Resposta.ViaLoja = QStringLiteral("CANCELAMENTO CIELO\nVIA LOJA");
    return a;
}

QString GravarAdministracaoSiTefTeste(TBancoFiscalTeste& dados, const PDV::TEF::TAdministracaoSiTef& a) {
    // The hashes form a chain: the command's hash goes into the answer's, and the answer's is
    // stored with the operation and with both receipt copies. All of them must come from the same
    // `a`.
    const QString comando = PDV::TEF::HashComandoAdministracaoSiTef(a.Pedido);
    const QString resposta = PDV::TEF::HashRespostaAdministracaoSiTef(comando, a.Resposta);
    // State, success and confirmation are literals in the statement, so the values of Estado and
    // Sucesso in `a` don't change the stored row.
    dados.Sql(QStringLiteral("insert into TB_PDV_TEF_ADMIN (ID, CNPJ, TERMINAL, OPERADOR, ROTA, COMANDO_HASH, "
                             "ESTADO, SUCESSO, CONFIRMAR, REDE, NSU, DOCUMENTO, CONTEUDO, RESPOSTA_HASH, "
                             "CONCLUIDA_EM) values (:I, :C, :T, :O, :R, :CH, 'CONCLUIDA', 'S', 'N', :RE, :N, "
                             ":D, :X, :RH, current_timestamp)"),
              {{"I", a.Pedido.ID},
               {"C", a.Pedido.CNPJ},
               {"T", a.Pedido.Terminal},
               {"O", a.Pedido.Operador},
               {"R", a.Pedido.Rota},
               {"CH", comando},
               {"RE", a.Resposta.Rede},
               {"N", a.Resposta.NSU},
               {"D", a.Resposta.Documento},
               {"X", a.Resposta.Conteudo},
               {"RH", resposta}});
    // Numbers the copies from 1 in list order: the customer's is 1 and the shop's is 2, so the
    // order of the list matters.
    int via = 0;
    for (const QString& texto : {a.Resposta.ViaCliente, a.Resposta.ViaLoja})
        dados.Sql(QStringLiteral("insert into TB_PDV_TEF_ADM_IMP (ID_ADMIN, VIA, RESPOSTA_HASH, TEXTO, TEXTO_HASH) "
                                 "values (:I, :V, :R, :X, :H)"),
                  {{"I", a.Pedido.ID}, {"V", ++via}, {"R", resposta}, {"X", texto}, {"H", Sha256Hex(texto).toLower()}});
    return a.Pedido.ID;
}

} // namespace Kestro::Teste
